#include "ui/instance_guard.h"

#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

#include <string>

#include "platform/linux/runtime_lock_dir.h"

namespace {

constexpr int kConnectWaitMs = 1000;
constexpr QByteArrayView kRaise = "raise\n";

// Asks the instance listening on `name` to raise its window.
bool askToRaise(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(kConnectWaitMs)) return false;
  socket.write(kRaise.data(), kRaise.size());
  socket.waitForBytesWritten(kConnectWaitMs);
  socket.disconnectFromServer();
  return true;
}

}  // namespace

InstanceGuard::InstanceGuard(QObject* parent) : QObject(parent) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->readAll().contains("raise")) emit raiseRequested();
      });
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

namespace {

bool runtimeDirectoryExists() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists();
}

// Without a runtime directory the socket goes into the user's private folder
// in /tmp: a name of its own in /tmp itself could be taken by another user
// first, and the window would then end at once.
platform::LockFolder privateFolder() {
  return platform::CheckedPrivateFolder("/tmp/updatetool-" + std::to_string(geteuid()));
}

}  // namespace

QString InstanceGuard::socketName() {
  if (runtimeDirectoryExists()) return QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + "/R05";
  return QString::fromStdString(privateFolder().path + "/R05");
}

std::string InstanceGuard::placeRefusal() {
  if (runtimeDirectoryExists()) return {};
  const platform::LockFolder folder = privateFolder();
  if (!folder.refusal.empty()) return folder.refusal + ".";
  if (folder.path.empty()) return "no private folder for the window's socket can be made in /tmp.";
  return {};
}

bool InstanceGuard::claim() {
  const QString name = socketName();
  if (askToRaise(name)) return false;
  if (server_.listen(name)) return true;
  // A socket left behind by an instance that ended abruptly: nobody answers on it.
  if (server_.serverError() == QAbstractSocket::AddressInUseError) {
    if (askToRaise(name)) return false;
    QLocalServer::removeServer(name);
    server_.listen(name);
  }
  return true;
}

void InstanceGuard::release() { server_.close(); }
