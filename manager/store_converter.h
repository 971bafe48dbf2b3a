#pragma once
#include <string>

namespace sn::manager {

// A recording to be converted into the storage format on its way into the store.
struct ConvertRequest {
  std::string spoolPath;  // the spool recording or part file
  std::string spoolName;  // its name (a part's starts with "1": 44-byte header)
  bool vbFamily = false;
  std::string format;  // the storage format record: fmt1 for VB, fmt2 for VA and VC
  std::string dayFolder;
  std::string storeName;      // <line><hhmmss>.wav
  std::string tagText;        // the trailer's tag text
  int* storeError = nullptr;  // when given: set to the errno of a store file that could not be
                              // written (no space, read-only, ...), left alone otherwise
};

// Converts into the store. The caller holds the store lock while Convert runs.
class StoreConverter {
 public:
  virtual ~StoreConverter() = default;
  // The path of the whole stored file (header, converted audio, trailer), written under a
  // hidden temporary name in the day folder; the caller gives it its name. Empty when the
  // recording was not converted: the caller then stores it unconverted, so nothing is lost.
  virtual std::string Convert(const ConvertRequest& request) = 0;
};

// Until a conversion is installed every recording is stored as recorded.
class UnconvertedStore : public StoreConverter {
 public:
  std::string Convert(const ConvertRequest&) override { return std::string(); }
};

}  // namespace sn::manager
