// Feeds a .docx package through what a run does with a template: opened, rendered (with a small
// budget), the rendered document combined with itself, saved, and made ready for the PDF
// converter. Refusals (DocumentError, template failures) are outcomes; anything else is a finding.
//
// Mutating a zip's deflated bytes mostly breaks its checksums, so a custom mutator unpacks the
// package, mutates one part and packs it again (stored, which keeps runs fast).
#include <zip.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "documents/document_saving.h"
#include "documents/docx_composer.h"
#include "documents/docx_template.h"
#include "documents/pdf_converter.h"

using namespace sornela::docs;

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

constexpr std::size_t kMaxFuzzPartBytes = 1 << 20;

using Parts = std::vector<std::pair<std::string, std::string>>;

// The entries of a zip in memory; nothing when it is not one (or holds large entries).
std::optional<Parts> unpack(const std::uint8_t* data, std::size_t size) {
    zip_error_t error;
    zip_error_init(&error);
    // The zero leaves the bytes with the caller: libzip does not free them, so data has to outlive
    // the archive.
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (source == nullptr) return std::nullopt;
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        // Only a successful open takes over the source; after a failed one it is still ours to
        // free.
        zip_source_free(source);
        return std::nullopt;
    }
    Parts parts;
    bool ok = true;
    for (zip_int64_t i = 0; ok && i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        // The declared size is tested before the string below is allocated, so a tiny zip cannot
        // ask for a huge buffer. An entry of exactly 1 MiB passes.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            stat.size > kMaxFuzzPartBytes) {
            ok = false;
            break;
        }
        std::string content(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        ok = file != nullptr && zip_fread(file, content.data(), content.size()) ==
                                    static_cast<zip_int64_t>(content.size());
        if (file != nullptr) zip_fclose(file);
        parts.emplace_back(stat.name, std::move(content));
    }
    // Closes without writing and frees the source too. The names were copied into strings, so
    // `parts` does not depend on the archive.
    zip_discard(archive);
    if (!ok || parts.empty()) return std::nullopt;
    return parts;
}

std::string pack(const Parts& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close() drops the archive's reference to the buffer; this extra one keeps the packed
    // bytes readable until the zip_source_free() below.
    zip_source_keep(buffer);
    zip_t* out = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : parts) {
        // The content is not copied: zip_close() reads it from `parts`, which must stay unchanged
        // until then.
        zip_source_t* part = zip_source_buffer(out, content.data(), content.size(), 0);
        // On success the archive owns the part. On failure, such as a mutated name that repeats
        // another, the part is freed and left out, and the rest are still packed.
        const zip_int64_t index = zip_file_add(out, name.c_str(), part, ZIP_FL_ENC_UTF_8);
        if (index >= 0)
            zip_set_file_compression(out, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        else
            zip_source_free(part);
    }
    zip_close(out);
    std::string bytes;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        bytes.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        zip_source_read(buffer, bytes.data(), bytes.size());
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

const RenderContext& fuzz_context() {
    // The newline and the <, & and > put line breaks and XML escaping to work, and the lists give
    // loops two rows or one. The data is fixed, so an input can be replayed.
    static const RenderContext context = [] {
        TemplateMap row{{"ФИО", "Иванов Иван"}, {"Сумма", "1500.5"}};
        return RenderContext{{"ФИО", "Иванов\nИван <&>"},
                             {"name", "x"},
                             {"Итог", TemplateValue(TemplateList{row, row})},
                             {"items", TemplateValue(TemplateList{row})}};
    }();
    return context;
}

const RenderLimits kFuzzLimits{1 << 20, 8 << 20, 1 << 20, 16 << 20};

}  // namespace

// The part is picked by the seed: with 10 parts, seed 35 mutates the content of part 5, while seed
// 32, a multiple of 16, mutates the name of part 2.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
    auto parts = unpack(data, size);
    if (!parts) return LLVMFuzzerMutate(data, size, max_size);
    // Mostly the XML parts, where the engine works; now and then a part's name.
    std::string& chosen = (seed % 16 == 0) ? (*parts)[seed % parts->size()].first
                                           : (*parts)[seed % parts->size()].second;
    const std::size_t length = chosen.size();
    // Room to grow: 3000 bytes get 6000, while an empty or short string gets 4096.
    const std::size_t room = std::max<std::size_t>(length * 2, 4096);
    // The string takes its full room first, as the mutator writes in place, and is then cut to the
    // length returned.
    chosen.resize(room);
    chosen.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(chosen.data()), length, room));
    const std::string packed = pack(*parts);
    // `data` is still unchanged here, so byte-level mutation can start from it. Passing this check
    // also means that the copy below fits in the buffer.
    if (packed.empty() || packed.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::copy(packed.begin(), packed.end(), data);
    return packed.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir scratch;
    static const std::string saved =
        QDir(scratch.path()).filePath(QStringLiteral("fuzz.docx")).toStdString();
    static const std::string copy =
        QDir(scratch.path()).filePath(QStringLiteral("copy.docx")).toStdString();
    try {
        const DocxTemplate compiled(
            DocxPackage::from_bytes(std::string(reinterpret_cast<const char*>(data), size)));
        const DocxPackage rendered = compiled.render(fuzz_context(), kFuzzLimits);
        // Appending the same document makes the composer deal with names and ids it already holds.
        DocxComposer composer(rendered);
        composer.append(rendered);
        const DocxPackage combined = composer.result();
        // The converter copy is made from the file on disk, so it is tried only after a save that
        // reports nothing.
        if (!combined.save(saved)) write_converter_copy(saved, copy);
    } catch (const DocumentError&) {
    } catch (const DocumentSaveError&) {
    } catch (const TemplateSyntaxError&) {
    } catch (const TemplateRenderError&) {
    }
    // Refused inputs return 0 as well, so libFuzzer may still keep them in its corpus.
    return 0;
}
