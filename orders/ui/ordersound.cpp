#include "orders/ui/ordersound.h"

#include <QSoundEffect>
#include <QUrl>
#include <filesystem>

COrderSoundPlayer::COrderSoundPlayer(QObject* parent) : QObject(parent) {}

bool COrderSoundPlayer::Play(const std::string& folder, const std::string& file) {
  const std::filesystem::path path = std::filesystem::path(folder) / file;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  // One effect, made on first need: the multimedia back end starts only when a sound plays.
  if (m_effect == nullptr) m_effect = new QSoundEffect(this);
  if (m_source != path.string()) {
    m_source = path.string();
    m_effect->setSource(QUrl::fromLocalFile(QString::fromStdString(m_source)));
  }
  m_effect->stop();
  m_effect->play();
  ++m_played;
  return true;
}
