// CSoundPlayer: plays the program's wave files (the alert sounds "up.wav", "dn.wav", "dup.wav",
// "ddn.wav" and the order sound "order.wav") by file name. A name is looked for in the current
// folder first, then in the "sounds" folder beside the program. Playing is asynchronous; a file
// that is missing, or a machine without an audio device, plays nothing and reports nothing.
// The order window may share the main window's player for "order.wav".
// User-interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scan/alerts.h"

class QSoundEffect;

class CSoundPlayer : public QObject {
  Q_OBJECT
 public:
  // `folders`: where to look, in order; empty means the current folder, then the program's
  // "sounds" folder.
  explicit CSoundPlayer(std::vector<std::string> folders = {}, QObject* parent = nullptr);
  ~CSoundPlayer() override;

  // The full path of `fileName` in the first folder that has it, or "" when none does.
  std::string Locate(const std::string& fileName) const;
  // Starts playing `fileName` and returns at once; false (and nothing played) when the file is
  // not found. Whether a device made it audible is not reported.
  bool Play(const std::string& fileName);
  // Plays `fileName` to its end (at most `maxMs`), handling events meanwhile; false when the
  // file is not found.
  bool PlayToEnd(const std::string& fileName, int maxMs = 4000);
  // The names played so far (found and handed to the audio device, when there is one), oldest
  // first.
  const std::vector<std::string>& Played() const { return m_played; }

 private:
  QSoundEffect* EffectFor(const std::string& path);

  std::vector<std::string> m_folders;
  std::map<std::string, QSoundEffect*> m_effects;  // children of this object, by path
  std::vector<std::string> m_played;
};

// The alert sounds of the main window: the pending sound is reset before each feed response
// (or dialog recomputation) and played afterwards while sounds are on; "Music Alert" switches
// them off and on (plays "up.wav" to its end when they come back on).
class CAlertSounds {
 public:
  explicit CAlertSounds(CSoundPlayer* player) : m_player(player) {}
  // Around one feed response, or one recomputation after the insert or format dialogs.
  void Begin();
  // Plays the pending sound; the file played, or "" for none.
  std::string End(bool afterDialog = false);
  // "Music Alert": the new mode; returns the message to show.
  const char* Toggle();
  bool On() const { return m_mode == AlertSoundMode::kOn; }

 private:
  CSoundPlayer* m_player;
  AlertSoundMode m_mode = AlertSoundMode::kOn;
};
