// Reading a window as a screen reader does: through its accessibility
// interfaces only.
#pragma once

#include <QAccessible>
#include <QTest>
#include <QWidget>

#include <functional>
#include <vector>

#ifdef UPDATETOOL_PLATFORM_ACCESSIBILITY
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

namespace uitest {

// Every interface below `root`, depth first, in the order a reader walks them.
inline void Walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit) {
  if (root == nullptr) return;
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    if (child == nullptr || !child->isValid()) continue;
    visit(child);
    Walk(child, visit);
  }
}

inline QAccessibleInterface* Find(QWidget* widget, QAccessible::Role role, const QString& name) {
  QAccessibleInterface* found = nullptr;
  Walk(QAccessible::queryAccessibleInterface(widget), [&](QAccessibleInterface* item) {
    if (found == nullptr && item->role() == role && item->text(QAccessible::Name) == name) found = item;
  });
  return found;
}

inline QAccessibleInterface* FindRole(QWidget* widget, QAccessible::Role role) {
  QAccessibleInterface* found = nullptr;
  Walk(QAccessible::queryAccessibleInterface(widget), [&](QAccessibleInterface* item) {
    if (found == nullptr && item->role() == role && !item->state().invisible) found = item;
  });
  return found;
}

// The names of the items of `role` that are shown, in reading order.
inline std::vector<QString> Names(QWidget* widget, QAccessible::Role role) {
  std::vector<QString> names;
  Walk(QAccessible::queryAccessibleInterface(widget), [&](QAccessibleInterface* item) {
    if (item->role() == role && !item->state().invisible) names.push_back(item->text(QAccessible::Name));
  });
  return names;
}

// Turns the platform's accessibility on or off, as a screen reader starting
// does; false where that cannot be done here.
inline bool SetAccessibilityActive(bool active) {
#ifdef UPDATETOOL_PLATFORM_ACCESSIBILITY
  QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
  QPlatformAccessibility* accessibility = integration != nullptr ? integration->accessibility() : nullptr;
  if (accessibility == nullptr) return false;
  accessibility->setActive(active);
  return QAccessible::isActive() == active;
#else
  (void)active;
  return false;
#endif
}

// Waits, handling events, until `done` holds; false when it did not within
// `ms`. (QTRY_* report their failures to QtTest, not to GoogleTest.)
template <typename Done>
inline bool WaitFor(Done done, int ms = 5000) {
  return QTest::qWaitFor(done, ms);
}

// A screen reader's press (or toggle, for a choice).
inline bool PressAccessibly(QAccessibleInterface* item) {
  if (item == nullptr || item->actionInterface() == nullptr) return false;
  const QStringList actions = item->actionInterface()->actionNames();
  for (const QString& action : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
    if (actions.contains(action)) {
      item->actionInterface()->doAction(action);
      return true;
    }
  }
  return false;
}

}  // namespace uitest
