/*
 * Builds a screen-reader tree for widgets that paint their own controls, asking each
 * DrawnItemSource for its items instead of keeping a copy. drawnFactory gives such widgets a
 * DrawnWidgetInterface and their radio children a ChoiceInterface. The widget interface creates
 * one DrawnItemInterface per drawn item id on demand and caches it. tellDrawnReader turns model
 * events into Qt accessibility events on those cached children. installDrawnAccessibility must run
 * before Qt first asks for these widgets' interfaces, or the stock ones are used.
 */
#include "ui/view_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QPointer>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <map>
#include <optional>

namespace {

QRect toQt(const screens::Rect& r) { return QRect(r.x, r.y, r.width, r.height); }

// Null both for a null object and for one that does not implement DrawnItemSource.
DrawnItemSource* sourceOf(QObject* object) { return dynamic_cast<DrawnItemSource*>(object); }

// One drawn item, followed by its id across repaints.
class DrawnItemInterface : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  DrawnItemInterface(QWidget* owner, int id) : owner_(owner), id_(id) {}

  // Looks the item up afresh on every call, so name, rect, kind and enabled state always follow
  // the latest paint; nothing once the owner is deleted or the id is no longer drawn.
  std::optional<DrawnItem> item() const {
    DrawnItemSource* source = owner_ ? sourceOf(owner_.data()) : nullptr;
    if (source == nullptr) return std::nullopt;
    for (const DrawnItem& item : source->drawnItems()) {
      if (item.id == id_) return item;
    }
    return std::nullopt;
  }

  bool isValid() const override { return item().has_value(); }
  // No QObject behind a drawn item, so Qt cannot tie this interface to a widget's lifetime;
  // validity comes from item() alone.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    const std::optional<DrawnItem> shown = item();
    if (!shown || t != QAccessible::Name) return {};
    return QString::fromStdString(screens::readerName(*shown));
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    const std::optional<DrawnItem> shown = item();
    if (!shown || !owner_) return {};
    const QRect local = toQt(shown->rect);
    // Drawn rects are widget-local; readers expect screen coordinates, so only the origin is
    // mapped and the size kept.
    return QRect(owner_->mapToGlobal(local.topLeft()), local.size());
  }

  QAccessible::Role role() const override {
    const std::optional<DrawnItem> shown = item();
    if (!shown) return QAccessible::NoRole;
    switch (shown->kind) {
      case DrawnItem::Kind::Button: return QAccessible::PushButton;
      case DrawnItem::Kind::Alert: return QAccessible::AlertMessage;
      case DrawnItem::Kind::Text: break;
    }
    return QAccessible::StaticText;
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    const std::optional<DrawnItem> shown = item();
    if (!shown) {
      // An item that vanished reports invisible rather than an empty state, so a reader holding it
      // can drop it.
      state.invisible = true;
      return state;
    }
    state.disabled = !shown->enabled;
    state.readOnly = shown->kind != DrawnItem::Kind::Button;
    if (shown->kind == DrawnItem::Kind::Button) {
      state.focusable = true;
      DrawnItemSource* source = sourceOf(owner_.data());
      // Focus is the model's, not Qt's: the item is focused only when the source names this id.
      state.focused = source != nullptr && source->focusedDrawnItem() == id_;
    }
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // Only push buttons expose the action interface, so texts and alerts offer no press.
    if (type == QAccessible::ActionInterface && role() == QAccessible::PushButton) {
      return static_cast<QAccessibleActionInterface*>(this);
    }
    return nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  void doAction(const QString& action) override {
    const std::optional<DrawnItem> shown = item();
    if (action != pressAction() || !shown || !shown->enabled) return;
    // Later, from the event loop: a press may open a modal dialog, and the
    // reader's call must return first.
    QPointer<QWidget> owner = owner_;
    // The lambda captures a QPointer and the id by value, not this: the interface or the owner may
    // be gone by the time the queued call runs, and then nothing is pressed.
    const int id = id_;
    QMetaObject::invokeMethod(
        owner_.data(),
        [owner, id] {
          if (DrawnItemSource* source = owner ? sourceOf(owner.data()) : nullptr) source->pressDrawnItem(id);
        },
        Qt::QueuedConnection);
  }

  int id() const { return id_; }

 private:
  QPointer<QWidget> owner_;
  int id_;
};

// The widget: its drawn texts and alert in reading order, then its real
// child widgets (list, progress bar, choices), then its drawn buttons.
class DrawnWidgetInterface : public QAccessibleWidget {
 public:
  DrawnWidgetInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  ~DrawnWidgetInterface() override {
    // The ids were registered with Qt in drawnChild; deleting them here releases every cached
    // child interface with the widget's.
    for (const auto& [id, uniqueId] : children_) QAccessible::deleteAccessibleInterface(uniqueId);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && role() == QAccessible::Pane) {
      // The panel is named by its title, the first drawn line.
      const std::vector<DrawnItem> items = drawnItems();
      if (!items.empty()) return QString::fromStdString(items.front().name);
    }
    return QAccessibleWidget::text(t);
  }

  int childCount() const override {
    // Real children plus every drawn item, texts and buttons alike.
    return QAccessibleWidget::childCount() + static_cast<int>(drawnItems().size());
  }

  QAccessibleInterface* child(int index) const override {
    if (index < 0) return nullptr;
    const std::vector<DrawnItem> items = drawnItems();
    const int texts = textCount(items);
    const int widgets = QAccessibleWidget::childCount();
    // Children run texts, then real widgets, then buttons. With 3 texts, 2 widgets and 2 buttons:
    // 0–2 are items[0..2], 3–4 are widget children 0–1, and 5–6 give drawn 3–4, items[3] and
    // items[4]. The arithmetic takes the source's list to hold every non-button before any button.
    if (index < texts) return drawnChild(items[index].id);
    if (index < texts + widgets) return QAccessibleWidget::child(index - texts);
    const int drawn = index - widgets;
    if (drawn < static_cast<int>(items.size())) return drawnChild(items[drawn].id);
    return nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* drawn = dynamic_cast<const DrawnItemInterface*>(child);
    if (drawn == nullptr) {
      const int index = QAccessibleWidget::indexOfChild(child);
      // Real widget children sit after the drawn texts, so their Qt index is shifted by the text
      // count.
      return index < 0 ? -1 : index + textCount(drawnItems());
    }
    const std::vector<DrawnItem> items = drawnItems();
    const auto at = std::find_if(items.begin(), items.end(), [&](const DrawnItem& i) { return i.id == drawn->id(); });
    if (at == items.end()) return -1;
    const int position = static_cast<int>(at - items.begin());
    // The inverse of child(): a text keeps its list position, a button moves past the real
    // widgets.
    return position < textCount(items) ? position : position + QAccessibleWidget::childCount();
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    for (const DrawnItem& item : drawnItems()) {
      // Only buttons are hit-tested; points over drawn texts fall through to Qt's own child
      // lookup.
      if (item.kind == DrawnItem::Kind::Button && toQt(item.rect).contains(local)) return drawnChild(item.id);
    }
    return QAccessibleWidget::childAt(x, y);
  }

  QAccessibleInterface* focusChild() const override {
    const DrawnItemSource* const shown = source();
    const int focused = shown != nullptr ? shown->focusedDrawnItem() : -1;
    // A focused drawn button wins over Qt's focus widget; -1 means none.
    if (focused >= 0) return drawnChild(focused);
    return QAccessibleWidget::focusChild();
  }

  QAccessibleInterface* drawnChild(int id) const {
    const auto known = children_.find(id);
    if (known != children_.end()) return QAccessible::accessibleInterface(known->second);
    auto* created = new DrawnItemInterface(widget(), id);
    // Registering hands the interface to Qt's cache and returns an id; the map keeps that id per
    // item id, so the same drawn item always yields the same interface.
    children_[id] = QAccessible::registerAccessibleInterface(created);
    return created;
  }

 private:
  DrawnItemSource* source() const { return sourceOf(object()); }

  // Nothing drawn once the widget is gone (a reader may still hold this interface).
  std::vector<DrawnItem> drawnItems() const {
    const DrawnItemSource* const shown = source();
    return shown != nullptr ? shown->drawnItems() : std::vector<DrawnItem>();
  }

  static int textCount(const std::vector<DrawnItem>& items) {
    // Counts texts and alerts, everything that is not a button.
    return static_cast<int>(std::count_if(items.begin(), items.end(),
                                          [](const DrawnItem& i) { return i.kind != DrawnItem::Kind::Button; }));
  }

  // Mutable because child() and the other const lookups fill it lazily.
  mutable std::map<int, QAccessible::Id> children_;
};

// A choice of a dialog that checks its radios itself: they are not
// auto-exclusive, and Qt would read them as check boxes.
class ChoiceInterface : public QAccessibleWidget {
 public:
  explicit ChoiceInterface(QRadioButton* radio) : QAccessibleWidget(radio, QAccessible::RadioButton) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    // Checked state is read straight from the radio, which the dialog sets itself.
    state.checked = radio()->isChecked();
    return state;
  }

  // The widget's own action interface, with the choice's actions.
  QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
  void doAction(const QString& action) override {
    // Choosing is clicking, as the mouse and the space key do.
    if ((action == pressAction() || action == toggleAction()) && radio()->isEnabled()) {
      // click() emits clicked as the mouse does, so the dialog's own handling does the checking.
      radio()->click();
      return;
    }
    // Other actions, such as focus, keep Qt's default handling.
    QAccessibleWidget::doAction(action);
  }

 private:
  QRadioButton* radio() const { return static_cast<QRadioButton*>(widget()); }
};

QAccessibleInterface* drawnFactory(const QString& className, QObject* object) {
  // A radio qualifies only when its direct parent is a DrawnItemSource.
  if (className == QLatin1String("QRadioButton") && object->parent() != nullptr &&
      sourceOf(object->parent()) != nullptr) {
    return new ChoiceInterface(static_cast<QRadioButton*>(object));
  }
  auto* widget = qobject_cast<QWidget*>(object);
  // Returning nullptr lets Qt fall back to its other factories and built-in interfaces.
  if (widget == nullptr || sourceOf(object) == nullptr) return nullptr;
  if (className == QLatin1String("CR05View")) return new DrawnWidgetInterface(widget, QAccessible::Pane);
  if (className == QLatin1String("CAgreementDlg") || className == QLatin1String("CCloseDlg")) {
    return new DrawnWidgetInterface(widget, QAccessible::Dialog);
  }
  return nullptr;
}

DrawnWidgetInterface* interfaceOf(QWidget* owner) {
  // Null when Qt has no interface for the widget or gave it a stock one.
  return dynamic_cast<DrawnWidgetInterface*>(QAccessible::queryAccessibleInterface(owner));
}

void send(QAccessibleInterface* target, QAccessible::Event type) {
  QAccessibleEvent event(target, type);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

void installDrawnAccessibility() {
  // A function-local static runs its initializer once, even with concurrent first calls.
  static const bool installed = [] {
    QAccessible::installFactory(drawnFactory);
    return true;
  }();
  (void)installed;
}

void tellDrawnReader(QWidget* owner, const std::vector<screens::ReaderEvent>& events) {
  using Type = screens::ReaderEvent::Type;
  for (const screens::ReaderEvent& event : events) {
    // Events for the window id concern the widget itself, not a drawn item.
    if (event.id == screens::kReaderWindowId) {
      if (event.type == Type::Reordered) {
        if (DrawnWidgetInterface* parent = interfaceOf(owner)) send(parent, QAccessible::ObjectReorder);
      } else if (event.type == Type::Alert) {
        // The window itself: a dialog that opens to be read out at once.
        QAccessibleEvent alert(owner, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
      }
      continue;
    }
    DrawnWidgetInterface* parent = interfaceOf(owner);
    // Without a drawn interface for the owner no item event can be sent, so the remaining events
    // are dropped too.
    if (parent == nullptr) return;
    // Creates the child interface if the reader has not asked for it yet, so an event for a fresh
    // item has a target.
    QAccessibleInterface* child = parent->drawnChild(event.id);
    switch (event.type) {
      case Type::Shown: send(child, QAccessible::ObjectShow); break;
      case Type::NameChanged: send(child, QAccessible::NameChanged); break;
      case Type::Alert: send(child, QAccessible::Alert); break;
      case Type::Focus: send(child, QAccessible::Focus); break;
      case Type::EnabledChanged: {
        QAccessible::State changed;
        // The event says only that the disabled flag changed; the reader reads the new value from
        // state().
        changed.disabled = true;
        QAccessibleStateChangeEvent stateEvent(child, changed);
        QAccessible::updateAccessibility(&stateEvent);
        break;
      }
      // A reorder only matters for the whole window, handled above.
      case Type::Reordered: break;
    }
  }
}
