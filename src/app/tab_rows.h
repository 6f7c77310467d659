#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <vector>

class QButtonGroup;
class QStyleOptionTab;
class QTabWidget;

namespace sornela::app {

//! One tab of the notebook's captions, drawn as the system draws tabs.
class TabButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit TabButton(const QString& caption, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QStyleOptionTab style_option() const;
};

//! The notebook's tabs in as many rows as the width needs, so that every tab stays in reach of
//! the mouse however narrow the window; it stands above the notebook, whose own bar is hidden.
class TabRows : public QWidget {
    Q_OBJECT
  public:
    explicit TabRows(QTabWidget* notebook, QWidget* parent = nullptr);

    //! The tab of a notebook position.
    QAbstractButton* tab(int index) const { return tabs_.at(static_cast<std::size_t>(index)); }
    //! How many tabs stand in each row at a width, top row first.
    std::vector<int> row_lengths(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int row_height() const;
    int natural_width(int first, int count) const;
    void place_tabs();

    QTabWidget* notebook_;
    QButtonGroup* group_;
    std::vector<TabButton*> tabs_;
};

}  // namespace sornela::app
