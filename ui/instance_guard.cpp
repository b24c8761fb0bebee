#include "ui/instance_guard.h"

#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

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

QString InstanceGuard::socketName() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()) {
    return QString::fromLocal8Bit(runtime) + "/R05";
  }
  return QString("R05-%1").arg(getuid());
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
