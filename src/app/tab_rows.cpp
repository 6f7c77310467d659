#include "app/tab_rows.h"

#include <QButtonGroup>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace sornela::app {

TabButton::TabButton(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
    setText(caption);
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

QStyleOptionTab TabButton::style_option() const {
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.text = text();
    option.position = QStyleOptionTab::Middle;
    if (isChecked()) option.state |= QStyle::State_Selected;
    if (isDown()) option.state |= QStyle::State_Sunken;
    return option;
}

QSize TabButton::sizeHint() const {
    const QStyleOptionTab option = style_option();
    const QSize text_size = fontMetrics().size(Qt::TextShowMnemonic, text());
    const int across = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    const int down = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, text_size + QSize(across, down),
                                     this);
}

void TabButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_TabBarTab, style_option());
}

TabRows::TabRows(QTabWidget* notebook, QWidget* parent)
    : QWidget(parent), notebook_(notebook), group_(new QButtonGroup(this)) {
    for (int i = 0; i < notebook->count(); ++i) {
        auto* tab = new TabButton(notebook->tabText(i), this);
        group_->addButton(tab, i);
        tabs_.push_back(tab);
    }
    if (!tabs_.empty())
        tabs_[static_cast<std::size_t>(std::max(0, notebook->currentIndex()))]->setChecked(true);
    connect(group_, &QButtonGroup::idClicked, notebook, &QTabWidget::setCurrentIndex);
    connect(notebook, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0) tab(index)->setChecked(true);
    });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int TabRows::row_height() const {
    int height = 0;
    for (const TabButton* tab : tabs_) height = std::max(height, tab->sizeHint().height());
    return height;
}

int TabRows::natural_width(int first, int count) const {
    int width = 0;
    for (int i = first; i < first + count; ++i)
        width += tabs_[static_cast<std::size_t>(i)]->sizeHint().width();
    return width;
}

// The fewest rows of equal counts (the last one may be shorter) whose tabs fit the width at their
// natural sizes; one tab a row when even that does not fit.
std::vector<int> TabRows::row_lengths(int width) const {
    const int count = static_cast<int>(tabs_.size());
    for (int rows = 1; rows <= count; ++rows) {
        const int per_row = (count + rows - 1) / rows;
        std::vector<int> lengths;
        bool fits = true;
        for (int first = 0; first < count && fits; first += per_row) {
            const int length = std::min(per_row, count - first);
            fits = natural_width(first, length) <= width;
            lengths.push_back(length);
        }
        if (fits) return lengths;
    }
    return std::vector<int>(tabs_.size(), 1);
}

int TabRows::heightForWidth(int width) const {
    return static_cast<int>(row_lengths(width).size()) * row_height();
}

QSize TabRows::sizeHint() const {
    const int width = natural_width(0, static_cast<int>(tabs_.size()));
    return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

// As narrow as the widest tab; the height the rows take at a width is heightForWidth's (a
// minimum of all the rows a tab each would make the window needlessly tall).
QSize TabRows::minimumSizeHint() const {
    int widest = 0;
    for (const TabButton* tab : tabs_) widest = std::max(widest, tab->sizeHint().width());
    return {widest, row_height()};
}

void TabRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_tabs();
    // Rows may have come or gone: the window gives the bar its new height.
    if (height() != heightForWidth(width())) updateGeometry();
}

// One row keeps the tabs at their natural widths, from the left as a tab bar does; several rows
// share the width out so that they stand as a block.
void TabRows::place_tabs() {
    const std::vector<int> lengths = row_lengths(width());
    const int height = row_height();
    int first = 0, y = 0;
    for (const int length : lengths) {
        const int spare =
            lengths.size() > 1 ? std::max(0, width() - natural_width(first, length)) : 0;
        int x = 0;
        for (int i = 0; i < length; ++i) {
            TabButton* tab = tabs_[static_cast<std::size_t>(first + i)];
            const int share = spare / length + (i < spare % length ? 1 : 0);
            const int tab_width = tab->sizeHint().width() + share;
            tab->setGeometry(x, y, tab_width, height);
            x += tab_width;
        }
        first += length;
        y += height;
    }
}

}  // namespace sornela::app
