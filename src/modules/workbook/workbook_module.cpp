// The workbook module: the compound-file layer of libgsf for writing and FreeXL
// for reading, behind the core's workbook interfaces.
#include <freexl.h>
#include <gsf/gsf.h>

#include <cstdio>
#include <mutex>

#include "engine/workbook_backend.h"

namespace nrv {
namespace {

class TGsfWorkbook : public IWorkbookOut {
 public:
  ~TGsfWorkbook() override {
    if (stream_) g_object_unref(stream_);
    if (ole_) g_object_unref(ole_);
    if (sink_) g_object_unref(sink_);
  }

  static std::unique_ptr<IWorkbookOut> Create(const std::string& path, std::string& why) {
    static std::once_flag init;
    std::call_once(init, [] { gsf_init(); });
    auto book = std::make_unique<TGsfWorkbook>();
    GError* error = nullptr;
    book->sink_ = gsf_output_stdio_new(path.c_str(), &error);
    if (!book->sink_) {
      why = error ? error->message : "unknown error";
      if (error) g_error_free(error);
      return nullptr;
    }
    book->ole_ = gsf_outfile_msole_new(book->sink_);
    book->stream_ = book->ole_ ? gsf_outfile_new_child(book->ole_, "Workbook", FALSE) : nullptr;
    if (!book->stream_) {
      why = "the compound file could not be made";
      return nullptr;
    }
    return book;
  }

  bool Write(const void* data, size_t n) override {
    return gsf_output_write(stream_, n, static_cast<const guint8*>(data));
  }
  bool Seek(int64_t offset) override { return gsf_output_seek(stream_, offset, G_SEEK_SET); }
  bool SeekEnd() override { return gsf_output_seek(stream_, 0, G_SEEK_END); }
  bool Close(std::string& why) override {
    // Closing the compound file closes the file under it as well.
    bool ok = gsf_output_close(stream_) && gsf_output_close(GSF_OUTPUT(ole_));
    if (!gsf_output_is_closed(sink_)) ok = gsf_output_close(sink_) && ok;
    if (!ok) {
      const GError* e = gsf_output_error(sink_);
      why = e ? e->message : "write error";
    }
    return ok;
  }

 private:
  GsfOutput* sink_ = nullptr;
  GsfOutfile* ole_ = nullptr;
  GsfOutput* stream_ = nullptr;
};

class TFreeXlWorkbook : public IWorkbookIn {
 public:
  ~TFreeXlWorkbook() override {
    if (handle_) freexl_close(handle_);
  }

  static std::unique_ptr<IWorkbookIn> Open(const std::string& path) {
    auto book = std::make_unique<TFreeXlWorkbook>();
    unsigned int version = 0;
    if (freexl_open(path.c_str(), &book->handle_) != FREEXL_OK ||
        freexl_get_info(book->handle_, FREEXL_BIFF_VERSION, &version) != FREEXL_OK ||
        version != FREEXL_BIFF_VER_8) {
      return nullptr;
    }
    return book;
  }

  unsigned SheetCount() const override {
    unsigned int n = 0;
    return freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &n) == FREEXL_OK ? n : 0;
  }
  unsigned Select(unsigned sheet) override {
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(sheet)) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle_, &rows, &cols) != FREEXL_OK || cols < 3) {
      return 0;
    }
    return rows;
  }
  std::string Text(unsigned row, unsigned short col) const override {
    FreeXL_CellValue v{};
    if (freexl_get_cell_value(handle_, row, col, &v) != FREEXL_OK) return {};
    char buf[64];
    switch (v.type) {
      case FREEXL_CELL_INT:
        return std::to_string(v.value.int_value);
      case FREEXL_CELL_DOUBLE:
        std::snprintf(buf, sizeof buf, "%.15g", v.value.double_value);
        return buf;
      case FREEXL_CELL_TEXT:
      case FREEXL_CELL_SST_TEXT:
      case FREEXL_CELL_DATE:
      case FREEXL_CELL_DATETIME:
      case FREEXL_CELL_TIME:
        return v.value.text_value ? v.value.text_value : "";
      default:
        return {};
    }
  }

 private:
  const void* handle_ = nullptr;
};

}  // namespace
}  // namespace nrv

extern "C" __attribute__((visibility("default"))) const void* norvalis_module_table(int version) {
  static const nrv::TWorkbookBackend table{&nrv::TGsfWorkbook::Create, &nrv::TFreeXlWorkbook::Open};
  return version == nrv::kWorkbookBackendVersion ? &table : nullptr;
}
