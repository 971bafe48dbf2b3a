#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "manager/call_rows.h"
#include "platform/clock.h"

namespace sn::manager {

// A part file of a split recording in TempData: its name and its size (44 + audio bytes).
struct SpoolPart {
  std::string name;
  uint64_t size = 0;
};

// Cuts a transferred call into its legs at the times the CTI follower noted (one stamp per
// extension; the last stamp is not used).
class TransferSplitter {
 public:
  virtual ~TransferSplitter() = default;
  // Writes one part file per stamp into TempData and removes the spool recording; empty when
  // nothing was split (the spool recording is then untouched).
  virtual std::vector<SpoolPart> WriteParts(const std::string& spoolName, uint64_t size,
                                            const std::vector<Clock::WallTime>& stamps,
                                            bool vbFamily) = 0;
  // The same, but the spool recording stays: the caller removes it once it has noted the parts.
  virtual std::vector<SpoolPart> WritePartFiles(const std::string& spoolName, uint64_t size,
                                                const std::vector<Clock::WallTime>& stamps,
                                                bool vbFamily) = 0;
  // The legs without writing files; empty when they cannot be worked out.
  virtual std::vector<CallLeg> SplitOffsets(const std::string& spoolName, uint64_t size,
                                            const std::vector<Clock::WallTime>& stamps,
                                            bool vbFamily) = 0;
};

// No split: transferred calls are stored whole and their further legs get rows one second apart.
class NoTransferSplit : public TransferSplitter {
 public:
  std::vector<SpoolPart> WriteParts(const std::string&, uint64_t,
                                    const std::vector<Clock::WallTime>&, bool) override {
    return {};
  }
  std::vector<SpoolPart> WritePartFiles(const std::string&, uint64_t,
                                        const std::vector<Clock::WallTime>&, bool) override {
    return {};
  }
  std::vector<CallLeg> SplitOffsets(const std::string&, uint64_t,
                                    const std::vector<Clock::WallTime>&, bool) override {
    return {};
  }
};

}  // namespace sn::manager
