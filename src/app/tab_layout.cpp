#include "app/tab_layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/resources.h"

namespace sornela::app {

namespace {

constexpr int kSpacing = 10;
constexpr int kDescriptionCharacters = 60;

QFont arial_bold(int size) {
    QFont font(QStringLiteral("Arial"), size);
    font.setBold(true);
    return font;
}

int characters_wide(const QWidget* widget, int characters) {
    return QFontMetrics(widget->font()).horizontalAdvance(QLatin1Char('0')) * characters;
}

}  // namespace

QGroupBox* description_frame(const QString& text, const QString& caption) {
    auto* frame = new QGroupBox(caption);
    auto* row = new QHBoxLayout(frame);
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(25, 10, 25, 10);
    label->setMinimumWidth(characters_wide(label, kDescriptionCharacters));
    auto* image = new QLabel;
    image->setPixmap(logo());
    image->setContentsMargins(5, 5, 5, 5);
    row->addWidget(label, 1);
    row->addWidget(image, 0, Qt::AlignTop);
    row->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    return frame;
}

OperationPage make_operation_page(const QString& description) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(description_frame(description), 0, Qt::AlignHCenter);
    auto* preparation = new QGroupBox(QStringLiteral("Подготовка"));
    auto* steps = new QVBoxLayout(preparation);
    steps->setAlignment(Qt::AlignHCenter);
    steps->setSpacing(kSpacing);
    layout->addWidget(preparation, 0, Qt::AlignHCenter);
    return {page, layout, steps};
}

OperationPage make_tab_page(QWidget* tab, const QString& description) {
    const OperationPage page = make_operation_page(description);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page.page);
    return page;
}

QPushButton* step_button(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFont(arial_bold(14));
    return button;
}

QPushButton* action_button(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFont(arial_bold(20));
    button->setObjectName(QStringLiteral("action"));
    return button;
}

QLineEdit* labelled_entry(QBoxLayout* layout, const QString& label, const QString& initial,
                          int characters) {
    auto* caption = new QLabel(label);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    auto* field = new QLineEdit(initial);
    field->setFixedWidth(characters_wide(field, characters));
    layout->addWidget(field, 0, Qt::AlignHCenter);
    return field;
}

QPushButton* add_choice_step(QWidget* owner, QBoxLayout* layout, const QString& caption,
                             Choice choice, PathSlot& slot) {
    auto* button = step_button(caption);
    QObject::connect(button, &QPushButton::clicked, owner, [owner, choice, &slot] {
        switch (choice) {
            case Choice::Workbook:
                slot = QFileDialog::getOpenFileName(owner, QString(), QString(), workbook_filter());
                break;
            case Choice::Template:
                slot = QFileDialog::getOpenFileName(owner, QString(), QString(), template_filter());
                break;
            case Choice::Folder:
                slot = QFileDialog::getExistingDirectory(owner);
                break;
        }
    });
    layout->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

QButtonGroup* add_radio_group(QWidget* owner, QBoxLayout* layout, const QString& title,
                              const QStringList& captions) {
    auto* frame = new QGroupBox(title);
    auto* frame_layout = new QVBoxLayout(frame);
    auto* group = new QButtonGroup(owner);
    for (int id = 0; id < captions.size(); ++id) {
        auto* button = new QRadioButton(captions[id]);
        group->addButton(button, id);
        frame_layout->addWidget(button);
    }
    if (!captions.isEmpty()) group->button(0)->setChecked(true);
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    return group;
}

QPushButton* add_action(QWidget* owner, const OperationPage& page, const QString& text,
                        const std::function<void()>& act) {
    auto* button = action_button(text);
    QObject::connect(button, &QPushButton::clicked, owner, act);
    page.layout->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

std::optional<std::string> slot_path(const PathSlot& slot) {
    if (!slot) return std::nullopt;
    return slot->toStdString();
}

QCheckBox* check_option(QBoxLayout* layout, const QString& text) {
    auto* box = new QCheckBox(text);
    layout->addWidget(box, 0, Qt::AlignHCenter);
    return box;
}

QString workbook_filter() {
    return QStringLiteral("Excel files (*.xlsx);;Excel files (*.xlsm);;all files (*.*)");
}

QString template_filter() { return QStringLiteral("Word files (*.docx);;all files (*.*)"); }

}  // namespace sornela::app
