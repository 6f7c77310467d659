#pragma once

#include <cstddef>
#include <string>

namespace sornela {

//! The title of every message box.
inline constexpr const char* kMessageTitle = "Сорнела Обработка таблиц и создание документов";

//! The message for a file or folder that cannot be found on saving, most often a path too long.
//! "работете" is this message's own spelling; the birth-date run's message writes "работаете":
//! the two spellings are deliberate.
inline constexpr const char* kMoveFilesMessage =
    "Перенесите файлы, конечную папку с которой вы работете в корень диска. Проблема может быть\n в слишком длинном пути к обрабатываемым файлам или конечной папке.";

//! The message for an input file that cannot be read.
inline constexpr const char* kUnreadableFileMessage =
    "Не удалось обработать файл. Возможно файл поврежден";

//! The error box with which several operations end a failure they do not name: it points to
//! the log.
inline constexpr const char* kSeeErrorLogMessage =
    "Возникла ошибка!!! Подробности ошибки в файле error.log";

//! The box that ends a successful run of the operations that only say their data were processed.
inline constexpr const char* kDataProcessedMessage = "Данные успешно обработаны";

//! What an operation asks for when its data file or its result folder is not chosen.
inline constexpr const char* kChooseDataFile =
    "Выберите файл с данными и папку куда будет генерироваться файл";
inline constexpr const char* kChooseDataFiles =
    "Выберите файлы с данными и папку куда будет генерироваться файл";

//! How an operation tells the user what happened: message boxes, shown one after another and
//! each acknowledged before the operation goes on, and progress.
class Reporter {
  public:
    virtual ~Reporter() = default;
    virtual void error(const std::string& title, const std::string& text) = 0;
    virtual void info(const std::string& title, const std::string& text) = 0;
    virtual void warning(const std::string& title, const std::string& text) = 0;
    //! `done` of `total` steps (rows, files, documents) are finished.
    virtual void progress(std::size_t done, std::size_t total) {
        (void)done;
        (void)total;
    }
    //! The box that ends a successful run. The front ends offer to open the output folder the run
    //! reported; without a folder it is an information box like any other.
    virtual void success(const std::string& title, const std::string& text) { info(title, text); }
    //! True once the user asked the run to stop; operations look at their safe points (between
    //! rows, documents, files or workbooks) through stop_if_cancelled. May be called from any
    //! thread.
    virtual bool cancel_requested() const { return false; }

    //! The folder the run writes its results into, as soon as the run knows it.
    void report_output_folder(const std::string& folder) { output_folder_ = folder; }
    const std::string& output_folder() const { return output_folder_; }

  private:
    std::string output_folder_;
};

}  // namespace sornela
