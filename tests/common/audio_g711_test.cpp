#include <gtest/gtest.h>

#include "common/audio/audio_g711.h"

namespace sn {
namespace {

// Values of the G.711 tables: codes with their decoded 16-bit values, and samples with the
// codes they fall into.
TEST(G711, AlawTableValues) {
  struct Case {
    uint8_t code;
    int16_t value;
  };
  for (const Case& c :
       {Case{0xD5, 8}, Case{0x55, -8}, Case{0xD4, 24}, Case{0xC5, 264}, Case{0xAA, 32256},
        Case{0x2A, -32256}, Case{0x80, 5504}, Case{0x00, -5504}, Case{0xF5, 528}})
    EXPECT_EQ(AlawToLinear(c.code), c.value) << int{c.code};
  EXPECT_EQ(LinearToAlaw(0), 0xD5);
  EXPECT_EQ(LinearToAlaw(-1), 0x55);
  EXPECT_EQ(LinearToAlaw(32767), 0xAA);
  EXPECT_EQ(LinearToAlaw(-32768), 0x2A);
  EXPECT_EQ(LinearToAlaw(15), 0xD5);  // below the first step of 16
  EXPECT_EQ(LinearToAlaw(16), 0xD4);
}

TEST(G711, MulawTableValues) {
  struct Case {
    uint8_t code;
    int16_t value;
  };
  for (const Case& c : {Case{0xFF, 0}, Case{0x7F, 0}, Case{0xFE, 8}, Case{0x7E, -8},
                        Case{0x80, 32124}, Case{0x00, -32124}, Case{0xEF, 132}, Case{0xF0, 120}})
    EXPECT_EQ(MulawToLinear(c.code), c.value) << int{c.code};
  EXPECT_EQ(LinearToMulaw(0), 0xFF);
  EXPECT_EQ(LinearToMulaw(32767), 0x80);
  EXPECT_EQ(LinearToMulaw(-32768), 0x00);
}

// Every code decodes to a value that encodes back to it (mu-law's negative zero aside), and
// encoding is monotonic in the decoded value.
TEST(G711, EveryCodeRoundTripsAndOrderIsKept) {
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<uint8_t>(c);
    EXPECT_EQ(LinearToAlaw(AlawToLinear(code)), code) << c;
    if (code != 0x7F) {
      EXPECT_EQ(LinearToMulaw(MulawToLinear(code)), code) << c;
    }
  }
  int previousA = -40000, previousU = -40000;
  for (int s = -32768; s <= 32767; s += 7) {
    const int a = AlawToLinear(LinearToAlaw(static_cast<int16_t>(s)));
    const int u = MulawToLinear(LinearToMulaw(static_cast<int16_t>(s)));
    EXPECT_GE(a, previousA);
    EXPECT_GE(u, previousU);
    // Quantisation error stays within half of the widest step (A-law 1024, mu-law 1024).
    EXPECT_LE(std::abs(a - s), 1024);
    EXPECT_LE(std::abs(u - s), 1024);
    previousA = a;
    previousU = u;
  }
}

}  // namespace
}  // namespace sn
