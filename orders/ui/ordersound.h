// COrderSoundPlayer: plays the order sound ("order.wav" in a given folder) without waiting. A
// missing file, a file that does not decode or a machine without an audio device plays nothing
// and reports nothing. User-interface thread only.
#pragma once

#include <QObject>
#include <string>

class QSoundEffect;

class COrderSoundPlayer : public QObject {
  Q_OBJECT
 public:
  explicit COrderSoundPlayer(QObject* parent = nullptr);
  // Starts `folder`/`file` from its beginning; returns whether the file exists (it plays only
  // where there is a device).
  bool Play(const std::string& folder, const std::string& file);
  // The number of times Play found its file.
  int Played() const { return m_played; }

 private:
  QSoundEffect* m_effect = nullptr;
  std::string m_source;
  int m_played = 0;
};
