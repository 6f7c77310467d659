#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/choice_steps.h"

namespace sornela::app {

//! What a tab knows of a chosen workbook: its sheet names and the header of the sheet an entry
//! refers to, read off the GUI thread each time the workbook or that sheet changes. The entries
//! stay as typed; this only offers and checks.
class WorkbookHeaders : public QObject {
    Q_OBJECT
  public:
    //! Which sheet's header to read: the first, the second, or the one named once the workbook
    //! has it (the first while no name is typed, none for a name the workbook lacks).
    struct SheetRequest {
        enum class Kind { First, Second, Named } kind = Kind::First;
        QString name;
    };
    //! Asked on the GUI thread before each reading.
    using SheetChoice = std::function<SheetRequest()>;

    WorkbookHeaders(PathSlot& slot, QObject* parent, SheetChoice sheet = {});
    const QStringList& sheets() const { return sheets_; }
    const QStringList& headers() const { return headers_; }
    //! The path chosen, empty while nothing is.
    QString path() const;
    //! The sheet whose header is read, nothing for the first one.
    std::optional<QString> sheet() const;
    //! Reads again (the sheet entry changed).
    void reload();
    //! Reads again when the sheet asked for now is not the one read last.
    void follow_sheet_choice();

  signals:
    void changed();

  private:
    void take(int generation, const QStringList& sheets, const QStringList& headers,
              const std::optional<QString>& sheet, const SheetRequest& request);
    SheetRequest request() const;

    PathSlot& slot_;
    SheetChoice sheet_choice_;
    QStringList sheets_;
    QStringList headers_;
    std::optional<QString> sheet_;
    //! What the last reading was for: the sheet it found for its request, or why none.
    QString read_for_;
    int generation_ = 0;
};

//! The header of the second sheet.
WorkbookHeaders::SheetChoice second_sheet();

}  // namespace sornela::app
