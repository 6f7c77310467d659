#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "restructure/join_pass.h"
#include "run/operation_kit.h"
#include "run/report.h"
#include "tables/streaming_workbook.h"

namespace sornela::joining {

const char* const kGeneralFailure =
    "Возникла ошибка!!! Подробности ошибки в файле error.log. Возможно обрабатываемые файлы повреждены.";

constexpr std::size_t kWorkbooks = 6;

//! A workbook written under a temporary name, waiting to appear under its own.
struct HeldWorkbook {
    std::unique_ptr<PendingFile> file;
    std::string name;
};

//! The workbooks of a pass written in their order, up to the failure that stopped it, if any.
struct WrittenPass {
    std::vector<HeldWorkbook> workbooks;
    std::optional<OperationStop> stop;
    //! The run was asked to stop before the pass wrote all its workbooks.
    bool cancelled = false;
};

struct PassFiles {
    std::string duplicates, join, updated;
};

//! Writes the workbooks of a pass under temporary names; the passes may be written at the same
//! time, as the writer only reads what they share.
class PassWriter {
  public:
    PassWriter(const Reporter& reporter, const OutputFolder& folder, const TextPool& pool,
               const FixedTexts& fixed)
        : reporter_(reporter), folder_(folder), pool_(pool), fixed_(fixed) {}

    WrittenPass write(const PassData& d, const PassFiles& files) const;

  private:
    void hold(StreamingWorkbook& book, const std::string& name, WrittenPass& written) const;

    // A refused sheet name fails the workbook when it is closed.
    template <class Fill>
    void add_sheet(StreamingWorkbook& book, const char* name, Fill&& fill) const;

    void write_duplicates(const PassData& d, const std::string& name, WrittenPass& written) const;

    void write_join(const PassData& d, const std::string& name, WrittenPass& written) const;

    void write_updated(const PassData& d, const std::string& name, WrittenPass& written) const;

    const Reporter& reporter_;
    const OutputFolder& folder_;
    const TextPool& pool_;
    const FixedTexts& fixed_;
};

//! Puts the workbooks of a pass in place in their order; then the failure that stopped the
//! pass, if any, ends the run.
void publish(Reporter& reporter, WrittenPass& written, const OutputFolder& folder,
             std::size_t& done);

PassFiles pass_files(const Pass& pass, OutputFolder& folder, const std::string& first_time,
                     const std::string& later_time);

}  // namespace sornela::joining
