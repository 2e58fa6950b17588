/*
 * Plays wave files by name for the scan windows. Locate searches the folders in order for a
 * readable file and returns its absolute path. EffectFor keeps one QSoundEffect per path, created
 * on first use and reused. Play records the name and starts the effect. PlayToEnd also handles
 * events until the sound stops. CAlertSounds wraps a player: Begin clears the pending alert sound,
 * End plays the file that SoundToPlay picks for the current mode and moment, and Toggle switches
 * the mode.
 */
#include "scan/ui/soundplayer.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "scan/alerts.h"

CSoundPlayer::CSoundPlayer(std::vector<std::string> folders, QObject* parent)
    : QObject(parent), m_folders(std::move(folders)) {
  if (m_folders.empty()) {
    m_folders.push_back(".");
    m_folders.push_back(
        (QCoreApplication::applicationDirPath() + "/" + kSoundFolderName).toStdString());
  }
}

CSoundPlayer::~CSoundPlayer() = default;

std::string CSoundPlayer::Locate(const std::string& fileName) const {
  if (fileName.empty()) return std::string();
  for (const std::string& folder : m_folders) {
    const QFileInfo info(QString::fromStdString(folder + "/" + fileName));
    // The first readable regular file wins; a folder that has only a directory or an unreadable
    // file of that name is skipped, so a later folder can still supply it.
    if (info.isFile() && info.isReadable()) return info.absoluteFilePath().toStdString();
  }
  return std::string();
}

QSoundEffect* CSoundPlayer::EffectFor(const std::string& path) {
  auto it = m_effects.find(path);
  if (it != m_effects.end()) return it->second;
  // Parented to the player, so cached effects live and die with it; the key is the absolute path
  // from Locate.
  auto* effect = new QSoundEffect(this);
  effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  m_effects[path] = effect;
  return effect;
}

bool CSoundPlayer::Play(const std::string& fileName) {
  const std::string path = Locate(fileName);
  if (path.empty()) return false;
  // The name is recorded before the device check, so Played lists found files even on a machine
  // without audio output.
  m_played.push_back(fileName);
  // Without an audio device there is nothing to hand the file to.
  if (QMediaDevices::defaultAudioOutput().isNull()) return true;
  QSoundEffect* effect = EffectFor(path);
  // A file still loading starts once it is loaded; one that fails to load stays silent.
  if (effect->status() == QSoundEffect::Loading) {
    // The single-shot connection fires on the first status change only; if that change is to
    // Error, nothing plays and the connection is gone.
    connect(
        effect, &QSoundEffect::statusChanged, effect,
        [effect] {
          if (effect->status() == QSoundEffect::Ready) effect->play();
        },
        Qt::SingleShotConnection);
  } else {
    effect->play();
  }
  return true;
}

bool CSoundPlayer::PlayToEnd(const std::string& fileName, int maxMs) {
  if (!Play(fileName)) return false;
  if (QMediaDevices::defaultAudioOutput().isNull()) return true;
  // Locate gives the same path Play used, so EffectFor returns the cached effect Play just
  // started.
  QSoundEffect* effect = EffectFor(Locate(fileName));
  QElapsedTimer clock;
  clock.start();
  // Stops at maxMs (4000 by default), on Error, or once the effect is neither loading nor playing;
  // each pass handles events for up to 20 ms so loading and playback can advance.
  while (clock.elapsed() < maxMs && effect->status() != QSoundEffect::Error &&
         (effect->status() == QSoundEffect::Loading || effect->isPlaying())) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void CAlertSounds::Begin() {
  // Cleared first so End sees only a sound set during this response or recomputation.
  SetPendingAlertSound(kAlertSoundNone);
}

std::string CAlertSounds::End(bool afterDialog) {
  const std::string file =
      SoundToPlay(PendingAlertSound(), m_mode,
                  afterDialog ? AlertSoundMoment::kAfterDialog : AlertSoundMoment::kAfterResponse);
  if (!file.empty() && m_player->Play(file)) return file;
  return std::string();
}

const char* CAlertSounds::Toggle() {
  const CSoundToggle toggle = ToggleAlertSound(m_mode);
  // Played before m_mode changes, and PlayToEnd handles events while waiting, so anything run
  // meanwhile still sees the old mode.
  if (toggle.playUpFirst) m_player->PlayToEnd(AlertSoundFileName(kAlertSoundUp));
  m_mode = toggle.mode;
  return toggle.message;
}
