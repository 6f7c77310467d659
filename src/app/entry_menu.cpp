/*
 * Watches events as an event filter and gives single-line entries one shared context menu and a
 * select-all on Ctrl+A. A context-menu event stores the field as the target and pops the menu up,
 * and the menu's actions then work on that target. It has to be installed as a filter on an object
 * that receives the fields' events.
 */
#include "app/entry_menu.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace sornela::app {

namespace {

// Ctrl+A selects after the toolkit's own handling of the key.
constexpr int kSelectAllDelayMs = 50;

}  // namespace

EntryMenu::EntryMenu(QObject* parent) : QObject(parent), menu_(new QMenu) {
    menu_->setTearOffEnabled(false);
    menu_->addAction(QStringLiteral("Вырезать"), this, [this] {
        if (target_) target_->cut();
    });
    menu_->addAction(QStringLiteral("Копировать"), this, [this] {
        if (target_) target_->copy();
    });
    menu_->addAction(QStringLiteral("Вставить"), this, [this] {
        if (target_) target_->paste();
    });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Выбрать все"), this, [this] {
        if (target_) target_->selectAll();
    });
    // The menu has no parent to delete it, so its end is tied to that of this object.
    connect(this, &QObject::destroyed, menu_, &QObject::deleteLater);
}

QMenu* EntryMenu::menu_for(QLineEdit* field) {
    // The target must be set before the menu is shown; until then it is null and the actions do
    // nothing.
    target_ = field;
    return menu_;
}

bool EntryMenu::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field == nullptr) return false;
    if (event->type() == QEvent::ContextMenu) {
        menu_for(field)->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        // Reporting the event as handled keeps the field from opening its own menu as well.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Ctrl, so Ctrl+Shift+A does not count.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            QPointer<QLineEdit> guarded(field);
            // The field is the timer's context, so the call is dropped if the field is destroyed
            // within the delay.
            QTimer::singleShot(kSelectAllDelayMs, field, [guarded] {
                if (guarded) guarded->selectAll();
            });
        }
    }
    // Key presses are passed on even after Ctrl+A, so the field still handles them first.
    return false;
}

}  // namespace sornela::app
