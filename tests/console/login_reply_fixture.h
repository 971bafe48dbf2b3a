#pragma once
#include <initializer_list>
#include <string>
#include <vector>

namespace sn::test {

// A login reply as a data server sends it, built from readable parts; tests change the parts
// they are about and keep the rest. Bytes() is "1" followed by every section in order.
struct LoginReplyFixture {
  struct Lang {
    std::string name;
    std::vector<std::string> texts;
  };
  struct User {
    std::string name, active = "1", online = "0", allowedLines, settings = "0", del = "0",
                      description;
  };
  struct Line {
    std::string connected = "1", serial, name, recording = "0";
    bool call = false;
    std::string number, extension, direction = "1";
    std::string dialMode = "1";
  };
  struct Codec {
    std::vector<std::string> format;  // six decimal fields
    std::string name;
  };
  struct VaDevice {
    std::string serial, idleA = "256", idleB = "256", signal = "+", ctiKind = "0";
  };
  struct Device {
    std::string serial, flag = "0";
  };

  std::vector<Lang> languages;
  std::vector<User> users;
  std::vector<Line> lines;
  std::string autostart = "1", startWithConsole = "0", trey = "1";
  std::vector<std::string> settings;  // the 15 general-settings fields in login order
  std::vector<std::string> fmt1, fmt2;
  std::vector<Codec> codecs1, codecs2;
  std::vector<VaDevice> va;
  std::vector<Device> vb, vc;

  std::string Bytes() const;
  // The reply's bytes up to the language count only, with `count` in it.
  static std::string WithLanguageCount(const std::string& count);
};

// Three languages ("Русский" and "English" whole, "Deutsch" one text short), an administrator
// and two users, a VA recorder with three lines (one recording an incoming call without a
// number) and a VB recorder with two (tone, pulse), one VC recorder, both codec lists.
LoginReplyFixture StandardLoginReply();

// `text` in a field of `width` bytes (1251, zero-padded).
std::string Field(const std::string& text, size_t width);

// The bytes of a "conlan" file: each text's length byte, then its 1251 bytes.
std::string ConlanEntries(std::initializer_list<std::string> texts);

}  // namespace sn::test
