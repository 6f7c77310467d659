#include "app/tab_layout.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

QLineEdit* labelled_entry(QBoxLayout* layout, const QString& label, const QString& initial, int characters) {
    auto* caption = new QLabel(label);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    auto* field = new QLineEdit(initial);
    field->setFixedWidth(characters_wide(field, characters));
    layout->addWidget(field, 0, Qt::AlignHCenter);
    return field;
}

std::optional<std::string> slot_path(const std::optional<QString>& slot) {
    if (!slot) return std::nullopt;
    return slot->toStdString();
}

QCheckBox* check_option(QBoxLayout* layout, const QString& text) {
    auto* box = new QCheckBox(text);
    layout->addWidget(box, 0, Qt::AlignHCenter);
    return box;
}

std::string flag_of(const QCheckBox* box) { return box->isChecked() ? "Yes" : "No"; }

QString workbook_filter() {
    return QStringLiteral("Excel files (*.xlsx);;Excel files (*.xlsm);;all files (*.*)");
}

QString template_filter() { return QStringLiteral("Word files (*.docx);;all files (*.*)"); }

}  // namespace sornela::app
