/*
 * Turns a stream of cells into an xlsx package on two threads. The calling thread appends a
 * sheet's XML to one string, collecting shared texts, styles and chart copies as it goes; a second
 * thread deflates finished parts and pieces and puts them into the archive in the order they were
 * queued. Once jobs are queued, only they touch the archive until drain() has returned. Each sheet
 * takes its charts and widths before its first written cell, then its cells, then its end; close()
 * comes last, because the workbook, styles and shared string parts depend on everything written
 * before.
 */
#include "tables/xlsx/writer.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "files/result_names.h"
#include "package/utf8.h"
#include "package/zip_writer.h"
#include "tables/xlsx/writer_chart.h"
#include "tables/xlsx/writer_parts.h"
#include "tables/xlsx/writer_sheet.h"
#include "tables/xlsx/writer_styles.h"
#include "tables/xlsx/writer_xml.h"

namespace sornela::xlsx {

namespace {

using package::DeflatedPart;
using package::PartDeflater;
using package::ZipWriter;

// A sheet's XML is held whole and compressed at once up to this size; a larger sheet goes into
// the archive in pieces of kPieceBytes as it is generated.
constexpr std::size_t kWholePartLimit = 32u << 20;
constexpr std::size_t kPieceBytes = 4u << 20;
// Parts waiting for the compressing thread; the generating thread waits beyond this.
constexpr std::size_t kMaxWaitingJobs = 2;

// ---- The compressing thread ------------------------------------------------------------------

//! Runs jobs one after another, in order, on a thread of its own.
class JobThread {
  public:
    JobThread() : thread_([this] { run(); }) {}
    // Jobs still queued run to their end before the thread does, since run() returns only on an
    // empty queue.
    ~JobThread() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    //! Queues a job; waits while too many are queued.
    void submit(std::function<void()> job) {
        std::unique_lock lock(mutex_);
        // The running job has already left the queue, so with a limit of 2 up to three jobs hold
        // their data in memory beside the XML being generated.
        changed_.wait(lock, [&] { return jobs_.size() < kMaxWaitingJobs; });
        jobs_.push_back(std::move(job));
        changed_.notify_all();
    }

    //! Waits until every queued job has run; the first failure of one, if any.
    std::optional<std::string> drain() {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough: the last job leaves it before it runs, and busy_ covers
        // that time.
        changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
        return failure_;
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            changed_.notify_all();
            // Unlocked while the job works, so that the generating thread can queue more
            // meanwhile.
            lock.unlock();
            std::optional<std::string> failure = run_one(job);
            lock.lock();
            // Later jobs still run after a failure, but only the first message is kept.
            if (failure && !failure_) failure_ = std::move(failure);
            busy_ = false;
            changed_.notify_all();
        }
    }

    // A job that cannot finish (memory ran out) fails the workbook, not the program.
    static std::optional<std::string> run_one(const std::function<void()>& job) {
        try {
            job();
            return std::nullopt;
        } catch (const std::exception& failure) {
            return std::string("cannot compress the workbook: ") + failure.what();
        }
    }

    std::mutex mutex_;
    // Serves three waits, for room, for work and for idleness, hence notify_all at each change.
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    std::optional<std::string> failure_;
    bool busy_ = false;
    bool stopping_ = false;
    // Declared last: the thread starts in the constructor and uses the members above at once.
    std::thread thread_;
};

}  // namespace

std::optional<std::string> sheet_name_problem(const std::string& name) {
    const QString text = QString::fromUtf8(name);
    if (text.isEmpty()) return "a sheet name is empty";
    if (!package::is_xml_text(name))
        return "the sheet name " + package::valid_utf8(name) + " holds a character XML cannot hold";
    // Counts code points rather than UTF-16 units, so a character that takes two QChars counts as
    // one.
    if (static_cast<std::size_t>(text.toUcs4().size()) > kMaxSheetNameCharacters)
        return "the sheet name " + name + " is longer than " +
               std::to_string(kMaxSheetNameCharacters) + " characters";
    for (QChar c : text)
        if (QStringLiteral("[]:*?/\\").contains(c))
            return "the sheet name " + name + " holds a character a workbook refuses";
    if (text.startsWith(QLatin1Char('\'')) || text.endsWith(QLatin1Char('\'')))
        return "the sheet name " + name + " begins or ends with an apostrophe";
    return std::nullopt;
}

// ---- The package -----------------------------------------------------------------------------

struct PackageWriter::State {
    State(const std::string& path, const std::vector<CellStyle>& styles)
        : zip(path), formats(styles) {}

    // Everything the compressing thread touches: the archive and the part being streamed.
    ZipWriter zip;
    // Made by a streamed sheet's first job and used by its later ones.
    std::unique_ptr<PartDeflater> deflater;

    StylesPart formats;
    SharedStrings strings;
    // Its size is the number of the current sheet, from 1, from which part names are built.
    std::vector<std::string> sheet_names;
    std::vector<std::string> sheet_keys;
    std::optional<std::string> failure;
    std::size_t drawings = 0;  // written so far, one per sheet with charts
    std::size_t charts = 0;

    // The sheet being written.
    bool in_sheet = false;
    bool header_written = false;
    SheetLayout layout;
    bool streamed = false;  // its first pieces already went into the archive
    std::string xml;
    // 0-based, or -1 while no row is open; wide enough for every 32-bit row beside -1.
    std::int64_t open_row = -1;
    std::uint32_t last_column = 0;  // of the open row, plus one (0: none written yet)
    std::vector<ChartData> sheet_charts;

    JobThread jobs;  // last, so it ends before what its jobs use

    void fail(std::string why) {
        if (!failure) failure = std::move(why);
    }
    void write_header();
    void open_row_of(std::uint32_t row);
    void begin_cell(std::uint32_t row, std::uint32_t column, std::uint32_t format);
    //! The rest of a cell whose opening tag is written: a reference to a shared string.
    void append_shared_text(std::uint32_t shared);
    void send_piece_if_large();
    void send_piece(bool last);
    void add_part(std::string name, std::string part);
    //! The drawing of the sheet just ended, its charts and their relationships.
    void write_charts();
};

void PackageWriter::State::add_part(std::string name, std::string part) {
    jobs.submit([this, name = std::move(name), part = std::move(part)] {
        zip.add(name, package::deflate_part(part));
    });
}

// Needs the sheet ended, when the charts hold their copies of its cells and its name is still the
// last one. Drawings and charts are numbered through the whole workbook: after a first sheet with
// 2 charts, a second with 3 gets drawing 2 and charts 3 to 5.
void PackageWriter::State::write_charts() {
    if (sheet_charts.empty()) return;
    const std::size_t drawing = ++drawings;
    add_part(relationships_part_name(sheet_part_name(sheet_names.size())),
             sheet_relationships(drawing));
    add_part(drawing_part_name(drawing), drawing_part(sheet_charts));
    // charts + 1 names the first chart of this sheet, so this must come before the loop below
    // advances the counter.
    add_part(relationships_part_name(drawing_part_name(drawing)),
             drawing_relationships(charts + 1, sheet_charts.size()));
    for (const ChartData& chart : sheet_charts)
        add_part(chart_part_name(++charts), chart_part(chart, sheet_names.back()));
    sheet_charts.clear();
}

// Opens a row only when the row number changes, closing the one before. A closed row cannot be
// reopened, so cells have to come row by row.
void PackageWriter::State::open_row_of(std::uint32_t row) {
    if (!header_written) write_header();
    if (open_row == row) return;
    if (open_row >= 0) xml += "</row>";
    xml += "<row r=\"";
    // Rows count from 1 in the file; widening first keeps the highest 32-bit row from wrapping to
    // 0.
    append_number(xml, std::uint64_t{row} + 1);
    xml += "\">";
    open_row = row;
}

// Leaves the opening tag unfinished, so the caller can add a type and contents or close it as
// blank.
void PackageWriter::State::begin_cell(std::uint32_t row, std::uint32_t column,
                                      std::uint32_t format) {
    open_row_of(row);
    xml += "<c r=\"";
    append_reference(xml, row, column);
    xml += '"';
    if (format != 0) {
        xml += " s=\"";
        append_number(xml, format);
        xml += '"';
    }
}

void PackageWriter::State::append_shared_text(std::uint32_t shared) {
    xml += " t=\"s\"><v>";
    append_number(xml, shared);
    xml += "</v></c>";
    strings.count_use();
    send_piece_if_large();
}

// Runs between cells. With 10 MiB gathered an unstreamed sheet goes on growing; once it has passed
// 32 MiB and begun streaming, every further 4 MiB leaves as a piece.
void PackageWriter::State::send_piece_if_large() {
    if (!streamed && xml.size() < kWholePartLimit) return;
    if (xml.size() >= kPieceBytes) send_piece(false);
}

void PackageWriter::State::send_piece(bool last) {
    if (!streamed) {
        streamed = true;
        const std::string name = sheet_part_name(sheet_names.size());
        // Opens the part in a job of its own, queued ahead of the first piece; the name is worked
        // out here because sheet_names belongs to the calling thread.
        jobs.submit([this, name] {
            deflater = std::make_unique<PartDeflater>();
            zip.begin(name);
        });
    }
    jobs.submit([this, piece = std::move(xml), last] {
        if (!deflater) return;  // its start failed, and so did the workbook
        std::string deflated;
        deflater->add(piece, deflated);
        if (last) deflater->finish(deflated);
        zip.append(deflated);
        // The checksum and size are known only once the last piece has gone through.
        if (last) zip.end(deflater->crc(), deflater->size());
    });
    // A moved-from string has no promised contents, so the buffer starts anew. The extra 64 KiB
    // takes in the cell that carries a piece past its 4 MiB.
    xml = std::string();
    xml.reserve(kPieceBytes + (64 << 10));
}

PackageWriter::PackageWriter(const std::string& path, const std::vector<CellStyle>& styles)
    : state_(std::make_unique<State>(path, styles)) {
    if (state_->zip.failure()) state_->fail(*state_->zip.failure());
}

PackageWriter::~PackageWriter() = default;

// A refused name leaves no sheet open: the cells that follow are dropped without a word, and
// close() reports the failure.
bool PackageWriter::begin_sheet(const std::string& name,
                                const std::map<std::uint32_t, double>& widths,
                                std::optional<std::pair<std::uint32_t, std::uint32_t>> extent) {
    State& s = *state_;
    if (s.in_sheet) end_sheet();
    if (auto problem = sheet_name_problem(name)) {
        s.fail(*problem);
        return false;
    }
    const std::string key = name_key(name);
    if (std::find(s.sheet_keys.begin(), s.sheet_keys.end(), key) != s.sheet_keys.end()) {
        s.fail("the sheet name " + name + " is taken");
        return false;
    }
    s.sheet_names.push_back(name);
    s.sheet_keys.push_back(key);
    s.in_sheet = true;
    s.header_written = false;
    s.streamed = false;
    s.open_row = -1;
    s.layout = SheetLayout{s.sheet_names.size() == 1, widths, extent};
    s.sheet_charts.clear();
    return true;
}

// Ignored once the sheet's header is written, since the chart would have missed the cells before
// it.
void PackageWriter::add_chart(ChartRequest chart) {
    if (state_->in_sheet && !state_->header_written)
        state_->sheet_charts.emplace_back(std::move(chart));
}

void PackageWriter::set_column_width(std::uint32_t column, double width) {
    if (state_->in_sheet && !state_->header_written) state_->layout.widths[column] = width;
}

void PackageWriter::State::write_header() {
    header_written = true;
    xml.clear();
    // Room for the whole part at once: growing by doubling would hold two copies for a moment.
    xml.reserve(kWholePartLimit + kPieceBytes);
    append_sheet_start(xml, layout);
}

void PackageWriter::write_cell(std::uint32_t row, std::uint32_t column, const Value& v, int style) {
    State& s = *state_;
    if (!s.in_sheet) return;
    for (ChartData& chart : s.sheet_charts) chart.take(row, column, v);
    if (v.is_text()) return write_text_value(row, column, v, style);
    const std::uint32_t format = s.formats.index(style, number_format_of(v));
    // Neither a value nor a style: no cell is written, and no row is opened for it.
    if (format == 0 && !stores_a_value(v)) return;
    s.begin_cell(row, column, format);
    append_cell_end(s.xml, v);
    s.send_piece_if_large();
}

void PackageWriter::write_text(std::uint32_t row, std::uint32_t column, std::string_view text,
                               int style) {
    State& s = *state_;
    if (!s.in_sheet) return;
    for (ChartData& chart : s.sheet_charts) chart.take_text(row, column, text);
    const std::uint32_t format = s.formats.index(style, NumberFormat::None);
    if (text.empty()) {
        if (format == 0) return;
        s.begin_cell(row, column, format);
        s.xml += "/>";
        return;
    }
    s.begin_cell(row, column, format);
    s.append_shared_text(s.strings.add(text));
}

std::uint32_t PackageWriter::share_text(std::string_view text) { return state_->strings.add(text); }

std::uint32_t PackageWriter::share_text_of(const Value& text) { return state_->strings.add(text); }

// A text cell as write_text writes it; a text held once is found among the shared strings by
// its identity, without going over its characters again.
void PackageWriter::write_text_value(std::uint32_t row, std::uint32_t column, const Value& text,
                                     int style) {
    // write_cell has already shown the text to the charts. An empty text must take the longer way,
    // which writes a blank cell instead of a shared string.
    if (!text.shared_text() || text.text().empty())
        return write_text(row, column, text.text(), style);
    State& s = *state_;
    s.begin_cell(row, column, s.formats.index(style, NumberFormat::None));
    s.append_shared_text(s.strings.add(text));
}

void PackageWriter::write_shared_text(std::uint32_t row, std::uint32_t column, std::uint32_t shared,
                                      int style) {
    State& s = *state_;
    if (!s.in_sheet) return;
    for (ChartData& chart : s.sheet_charts) chart.take_text(row, column, s.strings.text(shared));
    s.begin_cell(row, column, s.formats.index(style, NumberFormat::None));
    s.append_shared_text(shared);
}

void PackageWriter::end_sheet(const std::vector<MergedRange>& merged) {
    State& s = *state_;
    if (!s.in_sheet) return;
    // A sheet without cells still needs its start.
    if (!s.header_written) s.write_header();
    s.in_sheet = false;
    if (s.open_row >= 0) s.xml += "</row>";
    append_sheet_end(s.xml, merged, !s.sheet_charts.empty());
    // A streamed sheet needs its last piece even when little is left, as that piece closes the
    // part in the archive.
    if (s.streamed) {
        s.send_piece(true);
    } else {
        s.add_part(sheet_part_name(s.sheet_names.size()), std::move(s.xml));
        s.xml = std::string();
    }
    s.write_charts();
}

// After a failure the workbook's own parts are skipped, yet the jobs are still waited for, and the
// archive is not closed here.
std::optional<std::string> PackageWriter::close() {
    State& s = *state_;
    end_sheet();
    if (!s.failure) {
        s.add_part("[Content_Types].xml",
                   content_types(s.sheet_names.size(), s.drawings, s.charts));
        s.add_part("_rels/.rels", package_relationships());
        s.add_part("docProps/app.xml", application_properties(s.sheet_names));
        s.add_part("docProps/core.xml", core_properties());
        s.add_part("xl/workbook.xml", workbook_part(s.sheet_names));
        s.add_part("xl/_rels/workbook.xml.rels", workbook_relationships(s.sheet_names.size()));
        s.add_part("xl/styles.xml", s.formats.part());
        s.add_part("xl/sharedStrings.xml", s.strings.part());
    }
    if (auto failure = s.jobs.drain()) s.fail(*failure);
    if (s.failure) return s.failure;
    if (auto failure = s.zip.close()) return failure;
    return std::nullopt;
}

}  // namespace sornela::xlsx
