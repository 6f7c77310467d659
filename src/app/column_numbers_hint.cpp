/*
 * Turns the column numbers typed into an entry into a line of text that names the columns, and
 * shows it in a label under that entry. A change of the entry's text or of the headers leads to
 * refresh, which builds the text anew, gives it to the label and hides the label when the text is
 * empty. The size hints are computed from the current text, so the label's size follows it.
 */
#include "app/column_numbers_hint.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>

#include "app/tab_layout.h"
#include "app/workbook_headers.h"

namespace sornela::app {

QString column_numbers_hint(const QString& typed, const QStringList& headers,
                            ColumnNumbering numbering) {
    // Whatever is not a digit just separates numbers: "2, 4" gives 2 and 4, and "-3" gives 3.
    static const QRegularExpression kNumber(QStringLiteral("\\d+"));
    QStringList parts;
    for (auto it = kNumber.globalMatch(typed); it.hasNext();) {
        const QString digits = it.next().captured();
        bool ok = false;
        // A run of digits too long for 64 bits leaves ok false and ends in the "no such column"
        // branch, like a number past the table.
        qlonglong number = digits.toLongLong(&ok);
        if (ok && number == 0 && numbering == ColumnNumbering::ZeroCountsAsOne) number = 1;
        if (ok && number >= 1 && number <= headers.size()) {
            // Both values go into one arg call, so a header that itself contains "%1" is not
            // substituted again. The digits stay as typed: "02" is shown as 02 but looks up
            // headers[1].
            parts << QStringLiteral("%1 → %2").arg(digits, headers[number - 1]);
        } else {
            parts << QStringLiteral("%1 → такой колонки нет (в таблице колонок: %2)")
                         .arg(digits)
                         .arg(headers.size());
        }
    }
    return parts.join(QStringLiteral(", "));
}

ColumnNumbersHint::ColumnNumbersHint(QLineEdit* entry, WorkbookHeaders& headers,
                                     ColumnNumbering numbering)
    : entry_(entry), headers_(headers), numbering_(numbering) {
    setWordWrap(true);
    // The entry's minimum width is read once, here, so it must be set before the label is made.
    setMaximumWidth(entry->minimumWidth() * 2);
    connect(entry_, &QLineEdit::textChanged, this, &ColumnNumbersHint::refresh);
    connect(&headers_, &WorkbookHeaders::changed, this, &ColumnNumbersHint::refresh);
    refresh();
}

QSize ColumnNumbersHint::sizeHint() const {
    const int frame = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    // One line as long as its text, or the widest the label may be; a pixel spare for rounding.
    const int one_line = fontMetrics().horizontalAdvance(text()) + frame + 1;
    // With a maximum of 400, a line of 650 pixels gives width 400 and the height of its wrapped
    // lines, while one of 150 keeps its own width.
    const int width = std::min(one_line, maximumWidth());
    return {width, QLabel::heightForWidth(width)};
}

QSize ColumnNumbersHint::minimumSizeHint() const { return sizeHint(); }

void ColumnNumbersHint::refresh() {
    const QString text = headers_.headers().isEmpty()
                             ? QString()
                             : column_numbers_hint(entry_->text(), headers_.headers(), numbering_);
    setText(text);
    setVisible(!text.isEmpty());
}

QLineEdit* labelled_numbers_entry(QBoxLayout* layout, const QString& label,
                                  WorkbookHeaders& headers, ColumnNumbering numbering,
                                  const QString& initial) {
    QLineEdit* entry = labelled_entry(layout, label, initial);
    // Added right after the entry, so that it lands directly under it. The label holds a reference
    // to headers, which must outlive it.
    layout->addWidget(new ColumnNumbersHint(entry, headers, numbering), 0, Qt::AlignHCenter);
    return entry;
}

}  // namespace sornela::app
