/*
 * Builds the common frame of an operation tab and the widgets that go into it. make_scrolling_tab
 * splits a tab into a scrolling page and a pinned place below it, and make_tab_page puts the
 * description and the empty "Подготовка" frame on that page. The OperationPage it returns then
 * tells callers which layout takes steps and which takes action buttons. Steps with a path are
 * registered in the ChoiceSteps of their owner, which handles the press. Widgets are made without
 * a parent and get one from the layout they are added to.
 */
#include "app/tab_layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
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

// Measures in widths of the digit "0" in the widget's present font: 30 characters of 8 pixels make
// 240. A font set on the widget later does not change a width already computed.
int characters_wide(const QWidget* widget, int characters) {
    return QFontMetrics(widget->font()).horizontalAdvance(QLatin1Char('0')) * characters;
}

// A scroll area that asks for its page's whole height (a plain one stops at a few hundred
// pixels), so that what stands below it sits right under the page while the tab has room, and
// shrinks, scrolling, when it has not. Scroll bars show only when needed.
class NaturalHeightScrollArea : public QScrollArea {
  public:
    // Resizable lets the page follow the width of the view. The Preferred policy lets a layout
    // press the area below its size hint, and that is when scrolling starts.
    NaturalHeightScrollArea() {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override {
        const QWidget* page = widget();
        if (!page) return QScrollArea::sizeHint();
        // Takes the larger of the two hints in each direction, so the area does not ask for less
        // than the page's minimum.
        const QSize natural = page->sizeHint().expandedTo(page->minimumSizeHint());
        // The frame is counted on both sides. A page 400 high without a frame asks for 400, or for
        // 416 when a horizontal bar 16 high is needed.
        const int frame = 2 * frameWidth();
        int height = natural.height() + frame;
        // A page wider than the view needs the horizontal scroll bar below it.
        if (viewport()->width() < page->minimumSizeHint().width())
            height += horizontalScrollBar()->sizeHint().height();
        return {natural.width() + frame, height};
    }

  protected:
    // The size hint depends on the present width of the viewport, so a new width can change the
    // height asked for. Without updateGeometry the layout would keep working with the old hint.
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        updateGeometry();  // the horizontal scroll bar may have come or gone
    }
};

// Wheel turns over the pinned actions, or any part of the tab outside its page, scroll the page.
class WheelToPage : public QObject {
  public:
    explicit WheelToPage(QScrollArea* scroll) : QObject(scroll), scroll_(scroll) {}

    // Installed on the tab, it sees the wheel events that child widgets leave unaccepted, as Qt
    // passes those up to the parent. Returning true keeps the tab from handling the event a second
    // time; other events take their usual way.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
        QCoreApplication::sendEvent(scroll_->verticalScrollBar(), event);
        return true;
    }

  private:
    QScrollArea* scroll_;
};

// As wide as the path label beside a selection button would like to be, on the button's other
// side, so that the button stays on the page's middle line; it gives way first when the page is
// narrow.
class PathBalance : public QWidget {
  public:
    explicit PathBalance(const PathLabel* label) : label_(label) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        // The label's hint changes with the path it shows, and this widget copies that hint, so
        // the row has to be laid out again.
        QObject::connect(label, &PathLabel::path_shown, this, [this] { updateGeometry(); });
    }
    // Height 0 keeps the balance from making the row taller; the button and the label decide that.
    QSize sizeHint() const override { return {label_->sizeHint().width(), 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

  private:
    const PathLabel* label_;
};

}  // namespace

// add_help_button casts this frame's layout to QBoxLayout and appends its button after the logo,
// so the layout has to stay a box layout. The label takes the spare width through its stretch of
// 1.
QGroupBox* description_frame(const QString& text, const QString& caption) {
    auto* frame = new QGroupBox(caption);
    auto* row = new QHBoxLayout(frame);
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(25, 10, 25, 10);
    // The minimum includes the label's side margins of 25 each: at 8 pixels a digit it is 480,
    // which leaves 430 for text.
    label->setMinimumWidth(characters_wide(label, kDescriptionCharacters));
    auto* image = new QLabel;
    image->setPixmap(logo());
    image->setContentsMargins(5, 5, 5, 5);
    row->addWidget(label, 1);
    row->addWidget(image, 0, Qt::AlignTop);
    row->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    return frame;
}

// Takes over the tab's layout, so the tab must not have one yet. The caller fills the returned
// page and pinned layouts; the widgets belong to the tab.
ScrollingTab make_scrolling_tab(QWidget* tab) {
    auto* page = new QWidget;
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* scroll = new NaturalHeightScrollArea;
    // The page already has its layout here, as QScrollArea expects. setWidget turns the page's
    // background filling on, so switching it off has to come after this call.
    scroll->setWidget(page);
    // The page and what stays below it share the tab's background.
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* pinned = new QVBoxLayout;
    pinned->setContentsMargins(kSpacing, kSpacing / 2, kSpacing, kSpacing);
    pinned->setSpacing(kSpacing);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll);
    layout->addLayout(pinned);
    // The stretch takes the height left over, which keeps the pinned place right under a short
    // page instead of at the bottom of the tab.
    layout->addStretch(1);
    // The filter is a child of the scroll area and goes with it, so it does not outlive the scroll
    // bar it sends events to.
    tab->installEventFilter(new WheelToPage(scroll));
    return {scroll, page_layout, pinned};
}

OperationPage make_tab_page(QWidget* tab, const QString& description) {
    const ScrollingTab scrolling = make_scrolling_tab(tab);
    // The description has to be the page's first item: add_help_button finds its frame with
    // itemAt(0).
    scrolling.page->addWidget(description_frame(description), 0, Qt::AlignHCenter);
    auto* preparation = new QGroupBox(QStringLiteral("Подготовка"));
    auto* steps = new QVBoxLayout(preparation);
    steps->setAlignment(Qt::AlignHCenter);
    steps->setSpacing(kSpacing);
    scrolling.page->addWidget(preparation, 0, Qt::AlignHCenter);
    return {scrolling.scroll->widget(), scrolling.page, steps, scrolling.pinned};
}

QPushButton* step_button(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFont(arial_bold(14));
    return button;
}

QPushButton* action_button(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFont(arial_bold(20));
    // The object name lets this button be told from the step buttons, by findChild or a style
    // sheet.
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

// The slot is handed on by reference, so it has to live as long as the steps of its owner. The
// order of calls for one owner sets the step numbers.
QPushButton* add_choice_step(QWidget* owner, QBoxLayout* layout, const QString& caption,
                             Choice choice, PathSlot& slot, std::function<bool()> may_choose) {
    auto* row = new QWidget;
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    auto* button = step_button(caption);
    auto* path = new PathLabel;
    // Balance, button and label stand in this order so that equal widths on both sides keep the
    // button in the middle.
    row_layout->addWidget(new PathBalance(path));
    row_layout->addWidget(button);
    row_layout->addWidget(path);
    ChoiceSteps& steps = ChoiceSteps::of(owner);
    steps.add(choice, slot, row, path, std::move(may_choose));
    // Relies on add putting the new step last: with two steps there before, count() is now 3 and
    // this step is 2. The number is captured by value, so steps added later do not change it.
    const int step = steps.count() - 1;
    QObject::connect(button, &QPushButton::clicked, &steps, [&steps, step] { steps.choose(step); });
    layout->addWidget(row, 0, Qt::AlignHCenter);
    return button;
}

QButtonGroup* add_radio_group(QWidget* owner, QBoxLayout* layout, const QString& title,
                              const QStringList& captions) {
    auto* frame = new QGroupBox(title);
    auto* frame_layout = new QVBoxLayout(frame);
    auto* group = new QButtonGroup(owner);
    for (int id = 0; id < captions.size(); ++id) {
        auto* button = new QRadioButton(captions[id]);
        // The explicit id equals the caption's position; without it QButtonGroup would give
        // negative ids of its own.
        group->addButton(button, id);
        frame_layout->addWidget(button);
    }
    // With no captions there is no button 0 to check, and the group stays empty.
    if (!captions.isEmpty()) group->button(0)->setChecked(true);
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    return group;
}

QPushButton* add_action(QWidget* owner, const OperationPage& page, const QString& text,
                        const std::function<void()>& act) {
    auto* button = action_button(text);
    // With the owner as context the connection ends when the tab is destroyed, so act may refer to
    // the tab's members.
    QObject::connect(button, &QPushButton::clicked, owner, act);
    page.actions->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

std::optional<std::string> slot_path(const PathSlot& slot) {
    // An empty text that is present still comes back as an empty string; only an absent value
    // gives nothing.
    if (!slot.value()) return std::nullopt;
    return slot.value()->toStdString();
}

QCheckBox* check_option(QBoxLayout* layout, const QString& text) {
    auto* box = new QCheckBox(text);
    layout->addWidget(box, 0, Qt::AlignHCenter);
    return box;
}

}  // namespace sornela::app
