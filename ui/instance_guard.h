// One UpdateTool per user: the first instance listens on a local socket named
// "R05"; a later one asks it to raise its window and ends without one.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <string>

class InstanceGuard : public QObject {
  Q_OBJECT

 public:
  explicit InstanceGuard(QObject* parent = nullptr);
  // Claims the name. False when another instance holds it; that instance has
  // then been asked to raise its window. A name that cannot be claimed for
  // another reason counts as no other instance.
  bool claim();
  // Gives the name up (the program is ending).
  void release();
  bool held() const { return server_.isListening(); }

  // The socket's name: "R05" in the user's runtime directory, else in the
  // user's private folder /tmp/updatetool-<uid>.
  static QString socketName();
  // Why the socket's place cannot be trusted (a private folder in /tmp that
  // is another user's or open to others), as a line; empty when it can.
  static std::string placeRefusal();

 signals:
  // Another instance asked this one to show itself.
  void raiseRequested();

 private:
  QLocalServer server_;
};
