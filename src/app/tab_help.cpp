#include "app/tab_help.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVariant>

#include "app/help_window.h"
#include "app/tab_layout.h"
#include "operations/help.h"

namespace sornela::app {

namespace {

constexpr const char* kHelpPageProperty = "sornela_help_page";

}  // namespace

void set_help_page(QWidget* tab, const char* help_page) {
    tab->setProperty(kHelpPageProperty, QString::fromUtf8(help_page));
}

QString help_page_of(const QWidget* tab) {
    const QVariant page = tab ? tab->property(kHelpPageProperty) : QVariant();
    return page.isValid() ? page.toString() : QString::fromUtf8(kHelpIndexPage);
}

QPushButton* add_help_button(QWidget* tab, const OperationPage& page, const char* help_page) {
    set_help_page(tab, help_page);
    auto* button = new QPushButton(QString::fromUtf8(kHelpCaption));
    button->setToolTip(QStringLiteral("Как работать с вкладкой (F1)"));
    QObject::connect(button, &QPushButton::clicked, tab,
                     [tab] { open_help(tab, help_page_of(tab)); });
    // The description frame comes first on the page (make_tab_page): the button stands at its
    // right, under nothing else, so the tab grows no taller.
    auto* frame = qobject_cast<QGroupBox*>(page.layout->itemAt(0)->widget());
    qobject_cast<QBoxLayout*>(frame->layout())->addWidget(button, 0, Qt::AlignBottom);
    return button;
}

}  // namespace sornela::app
