/*
 * Drives Word through late-bound COM automation to turn documents into PDF files. A session starts
 * one Word process, hides and silences it, uses it for each export and ends it in the destructor.
 * Each call to Word goes through invoke, which looks the member up by name, takes over the
 * arguments and turns a failed HRESULT into a DocumentSaveError. The session sets up a
 * single-threaded COM apartment, so it must be used and destroyed on the thread that made it.
 */
#include "documents/word_converter.h"

#include <QDir>
#include <initializer_list>
#include <string>
#include <vector>

#include "documents/document_saving.h"

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
// clang-format on

namespace sornela::docs {

namespace {

// Word's own numbers for the choices made here.
constexpr int kWdExportFormatPdf = 17;
constexpr int kWdDoNotSaveChanges = 0;
constexpr int kWdAlertsNone = 0;

// The HRESULT appears as a signed decimal: E_POINTER, 0x80004003, reads -2147467261.
[[noreturn]] void fail(const std::string& what, HRESULT result) {
    throw DocumentSaveError(SaveErrorKind::General,
                            "Word: " + what + " failed (" + std::to_string(result) + ")");
}

// A VARIANT that clears itself.
struct Variant {
    VARIANT value;
    Variant() { VariantInit(&value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&value); }
};

// The returned VARIANT owns the allocated string; invoke frees it. Separators become backslashes,
// so this suits paths only.
VARIANT text_argument(const QString& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal =
        SysAllocString(reinterpret_cast<const OLECHAR*>(QDir::toNativeSeparators(text).utf16()));
    return v;
}

VARIANT number_argument(int number) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = number;
    return v;
}

VARIANT flag_argument(bool flag) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so a plain bool must not be stored here.
    v.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Calls a method or sets or gets a property of an automation object by name; the arguments are
// given in their order and cleared here.
void invoke(IDispatch* object, const wchar_t* name, WORD kind, std::vector<VARIANT> arguments,
            VARIANT* result) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT found = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    std::string what(name, name + wcslen(name));
    if (FAILED(found)) {
        for (VARIANT& v : arguments) VariantClear(&v);
        fail(what, found);
    }
    // DISPPARAMS takes arguments last first. This copies the VARIANTs bit by bit, so both vectors
    // now point at the same strings and only one of them may be cleared.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS parameters{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // COM requires the new value of a property put to be passed as a named argument with this id.
    DISPID named_put = DISPID_PROPERTYPUT;
    if (kind == DISPATCH_PROPERTYPUT) {
        parameters.rgdispidNamedArgs = &named_put;
        parameters.cNamedArgs = 1;
    }
    const HRESULT called = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters,
                                          result, nullptr, nullptr);
    // Cleared before the result is checked, so a failed call frees its strings too.
    for (VARIANT& v : reversed) VariantClear(&v);
    if (FAILED(called)) fail(what, called);
}

// The pointer is borrowed without AddRef: it is valid only while `v` lives, and the caller must
// not release it.
IDispatch* dispatch_of(const Variant& v, const char* what) {
    if (v.value.vt != VT_DISPATCH || !v.value.pdispVal) fail(what, E_POINTER);
    return v.value.pdispVal;
}

}  // namespace

bool word_installed() {
    // Only the registration is looked up; Word is not started.
    CLSID word{};
    return SUCCEEDED(CLSIDFromProgID(L"Word.Application", &word));
}

struct WordSession::Com {
    // Set when CoInitializeEx succeeded, which includes S_FALSE for a thread already initialized;
    // each such success needs one CoUninitialize.
    bool uninitialize = false;
    IDispatch* word = nullptr;
};

namespace {

// Word quits without saving anything, and this thread's use of COM ends.
void quit(WordSession::Com& com) {
    try {
        invoke(com.word, L"Quit", DISPATCH_METHOD, {number_argument(kWdDoNotSaveChanges)}, nullptr);
    } catch (const DocumentSaveError&) {
        // Word already gone: nothing left to end.
    }
    // The reference must go before COM is shut down on this thread.
    com.word->Release();
    if (com.uninitialize) CoUninitialize();
}

}  // namespace

WordSession::WordSession() : com_(std::make_unique<Com>()) {
    const HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    com_->uninitialize = SUCCEEDED(initialized);
    CLSID word{};
    HRESULT result = CLSIDFromProgID(L"Word.Application", &word);
    if (SUCCEEDED(result))
        result = CoCreateInstance(word, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&com_->word));
    // No Word exists yet, so quit() cannot be used and only COM is undone.
    if (FAILED(result)) {
        if (com_->uninitialize) CoUninitialize();
        fail("start", result);
    }
    try {
        invoke(com_->word, L"Visible", DISPATCH_PROPERTYPUT, {flag_argument(false)}, nullptr);
        // An alert in a hidden Word would wait for an answer that no one can give.
        invoke(com_->word, L"DisplayAlerts", DISPATCH_PROPERTYPUT, {number_argument(kWdAlertsNone)},
               nullptr);
    } catch (...) {
        // The destructor does not run when a constructor throws, so Word is ended here.
        quit(*com_);
        throw;
    }
}

WordSession::~WordSession() { quit(*com_); }

void WordSession::export_pdf(const QString& docx, const QString& pdf) {
    // Locals are destroyed in reverse, so the document is released before the collection it came
    // from.
    Variant documents;
    invoke(com_->word, L"Documents", DISPATCH_PROPERTYGET, {}, &documents.value);
    Variant document;
    // FileName, ConfirmConversions, ReadOnly, AddToRecentFiles.
    invoke(dispatch_of(documents, "Documents"), L"Open", DISPATCH_METHOD,
           {text_argument(docx), flag_argument(false), flag_argument(true), flag_argument(false)},
           &document.value);
    IDispatch* opened = dispatch_of(document, "Open");
    try {
        invoke(opened, L"ExportAsFixedFormat", DISPATCH_METHOD,
               {text_argument(pdf), number_argument(kWdExportFormatPdf)}, nullptr);
    } catch (...) {
        // The session outlives a failed export, so the document is closed here rather than left
        // open in Word for the rest of the run.
        invoke(opened, L"Close", DISPATCH_METHOD, {number_argument(kWdDoNotSaveChanges)}, nullptr);
        throw;
    }
    invoke(opened, L"Close", DISPATCH_METHOD, {number_argument(kWdDoNotSaveChanges)}, nullptr);
}

}  // namespace sornela::docs
