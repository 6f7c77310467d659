#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

class QBoxLayout;
class QLineEdit;

namespace sornela::app {

class WorkbookHeaders;

//! How a tab counts the column numbers users type.
enum class ColumnNumbering {
    FromOne,         //!< 1 is the first column
    ZeroCountsAsOne  //!< 1 is the first column, and so is 0
};

//! The columns typed numbers point at, for the line under a number entry:
//! "2 → Дата рождения, 4 → СНИЛС"; a number past the table says so.
QString column_numbers_hint(const QString& typed, const QStringList& headers,
                            ColumnNumbering numbering);

//! The line under a number entry, kept up to date with the entry and the headers. A long text
//! wraps within twice the entry's width, and the label asks for the height of all its lines.
class ColumnNumbersHint : public QLabel {
    Q_OBJECT
  public:
    ColumnNumbersHint(QLineEdit* entry, WorkbookHeaders& headers, ColumnNumbering numbering);
    void refresh();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    //! The size is fixed by the text alone: a layout that centres the label would otherwise give
    //! it the height of its text at the layout's whole width, and cut the lines it wraps into.
    bool hasHeightForWidth() const override { return false; }

  private:
    QLineEdit* entry_;
    WorkbookHeaders& headers_;
    ColumnNumbering numbering_;
};

//! An entry of column numbers with its explaining label above it (as labelled_entry makes it) and
//! the line under it that names the columns of the workbook's header.
QLineEdit* labelled_numbers_entry(QBoxLayout* layout, const QString& label,
                                  WorkbookHeaders& headers, ColumnNumbering numbering,
                                  const QString& initial = QString());

}  // namespace sornela::app
