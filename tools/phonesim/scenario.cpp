/*
 * Turns a JSON scenario text into a Scenario value, checking every field as it goes. It rejects
 * unknown keys, range-checks numbers, decodes hexadecimal byte strings and limits modes to a fixed
 * set for each field. ParseScenario parses the text and passes the tree to ParseTop. ParseTop
 * fills a local Scenario field by field and hands the nested eeprom, loader, signature, timing and
 * faults objects to their own parsers. Any check that fails throws BadField with a dotted path
 * such as "faults.nak_block[0].count". ParseScenario turns that, or a JSON syntax error, into an
 * error text and leaves *out unchanged. Keys missing from the JSON leave the matching Scenario
 * member at its default.
 */
#include "phonesim/scenario.h"

#include <cctype>
#include <initializer_list>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace phonesim {

// Gives the lower-case name that scenario files use for each mode, and ModeValue matches input
// against these names. Any value outside the listed enumerators yields "?".
const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kOff: return "off";
    case Mode::kAt: return "at";
    case Mode::kBfb: return "bfb";
    case Mode::kSilent: return "silent";
    case Mode::kRebooting: return "rebooting";
    case Mode::kLoader: return "loader";
    case Mode::kDead: return "dead";
    case Mode::kClosed: return "closed";
  }
  return "?";
}

namespace {

using nlohmann::json;

// Kept separate from json::exception so that ParseScenario can tell field-check failures from
// syntax errors and prefix each kind differently.
struct BadField : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Builds messages such as "faults.silent_at: needs exactly one of ...", and ParseScenario then
// puts "scenario field " in front.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw BadField(path + ": " + what);
}

// Only rejects keys, never requires them; callers check for required keys themselves. A non-object
// fails at once, and the first unknown key met during iteration is reported with its full path.
void CheckKeys(const json& obj, const std::string& path, std::initializer_list<const char*> allowed) {
  if (!obj.is_object()) Fail(path, "must be an object");
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool known = false;
    for (const char* name : allowed) known = known || it.key() == name;
    if (!known) Fail(path + "." + it.key(), "unknown field");
  }
}

// Numbers may be written as JSON integers or as "0x.." strings.
int64_t Number(const json& v, const std::string& path) {
  // A floating value such as 3.0 is not an integer here, so it falls through to the failure below.
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    try {
      size_t used = 0;
      // Base 0 makes stoll accept decimal, "0x" hexadecimal and leading-zero octal, so "0x33"
      // gives 51 and "010" gives 8. An empty or out-of-range text throws, and the catch below
      // turns that into the same field error.
      int64_t n = std::stoll(s, &used, 0);
      // Requiring every character to be consumed rejects trailing text, for example "0x33h".
      if (used == s.size()) return n;
    } catch (const std::exception&) {
    }
  }
  Fail(path, "must be an integer or a number text such as \"0x33\"");
}

// Both bounds are inclusive: with lo 1 and hi 255, a value of 0 fails with "out of range 1..255".
int64_t Ranged(const json& v, const std::string& path, int64_t lo, int64_t hi) {
  int64_t n = Number(v, path);
  if (n < lo || n > hi) Fail(path, "out of range " + std::to_string(lo) + ".." + std::to_string(hi));
  return n;
}

std::string Text(const json& v, const std::string& path) {
  if (!v.is_string()) Fail(path, "must be a text");
  return v.get<std::string>();
}

bool Flag(const json& v, const std::string& path) {
  if (!v.is_boolean()) Fail(path, "must be true or false");
  return v.get<bool>();
}

// Spaces, colons and dashes are skipped anywhere, even between the two digits of one byte. So
// "de:ad" and "d-e a-d" both give the bytes 0xDE 0xAD. An empty text gives an empty vector, and
// each caller decides whether that is allowed. A "0x" prefix is rejected because 'x' is not a
// hexadecimal digit.
std::vector<uint8_t> HexBytes(const json& v, const std::string& path) {
  const std::string s = Text(v, path);
  std::vector<uint8_t> out;
  // Holds the high digit of the byte being built, or -1 when the next digit starts a new byte.
  int nibble = -1;
  for (char c : s) {
    if (c == ' ' || c == ':' || c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) Fail(path, "must be hexadecimal bytes");
    // Letters are lowered first, so 'B' and 'b' both give 11.
    int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
    if (nibble < 0) {
      nibble = d;
    } else {
      out.push_back(static_cast<uint8_t>(nibble * 16 + d));
      nibble = -1;
    }
  }
  if (nibble >= 0) Fail(path, "odd number of hexadecimal digits");
  return out;
}

// Only names in the allowed list are accepted. The error lists them in the order given, for
// example "must be one of at, bfb".
Mode ModeValue(const json& v, const std::string& path, std::initializer_list<Mode> allowed) {
  const std::string s = Text(v, path);
  for (Mode m : allowed)
    if (s == ModeName(m)) return m;
  std::string names;
  for (Mode m : allowed) names += std::string(names.empty() ? "" : ", ") + ModeName(m);
  Fail(path, "must be one of " + names);
}

// A point names exactly one trigger: a loader command, a block, a bfb type, an AT command or a
// mode. sub and occurrence only refine that trigger and are not counted.
Point ParsePoint(const json& v, const std::string& path) {
  CheckKeys(v, path, {"loader_command", "block", "bfb", "sub", "at_command", "mode", "occurrence"});
  Point p;
  // Counts how many of the five trigger keys are present; the check below needs exactly one.
  int selectors = 0;
  if (v.contains("loader_command")) {
    p.loader_command = static_cast<int>(Ranged(v["loader_command"], path + ".loader_command", 0, 255));
    ++selectors;
  }
  if (v.contains("block")) {
    p.block = static_cast<int>(Ranged(v["block"], path + ".block", 0, INT32_MAX));
    ++selectors;
  }
  if (v.contains("bfb")) {
    p.bfb_type = static_cast<int>(Ranged(v["bfb"], path + ".bfb", 0, 255));
    ++selectors;
  }
  // sub does not add to selectors, so a point with both bfb and sub still has one selector.
  if (v.contains("sub")) p.bfb_sub = static_cast<int>(Ranged(v["sub"], path + ".sub", 0, 255));
  if (v.contains("at_command")) {
    p.at_command = Text(v["at_command"], path + ".at_command");
    ++selectors;
  }
  if (v.contains("mode")) {
    // Only the five modes listed here may trigger a point; silent, dead and closed are refused.
    p.mode = ModeValue(v["mode"], path + ".mode",
                       {Mode::kOff, Mode::kAt, Mode::kBfb, Mode::kRebooting, Mode::kLoader});
    ++selectors;
  }
  if (v.contains("occurrence"))
    p.occurrence = static_cast<int>(Ranged(v["occurrence"], path + ".occurrence", 1, INT32_MAX));
  if (selectors != 1) Fail(path, "needs exactly one of loader_command, block, bfb, at_command, mode");
  if (p.bfb_sub && !p.bfb_type) Fail(path + ".sub", "only with bfb");
  return p;
}

FrameSelector ParseFrame(const json& v, const std::string& path) {
  CheckKeys(v, path, {"mi", "bfb", "sub", "occurrence"});
  FrameSelector f;
  if (v.contains("mi")) f.mi = static_cast<int>(Ranged(v["mi"], path + ".mi", 0, 255));
  if (v.contains("bfb")) f.bfb_type = static_cast<int>(Ranged(v["bfb"], path + ".bfb", 0, 255));
  if (v.contains("sub")) f.bfb_sub = static_cast<int>(Ranged(v["sub"], path + ".sub", 0, 255));
  if (v.contains("occurrence"))
    f.occurrence = static_cast<int>(Ranged(v["occurrence"], path + ".occurrence", 1, INT32_MAX));
  // Comparing the two has_value results fails both when mi and bfb are both given and when neither
  // is.
  if (f.mi.has_value() == f.bfb_type.has_value()) Fail(path, "needs exactly one of mi, bfb");
  if (f.bfb_sub && !f.bfb_type) Fail(path + ".sub", "only with bfb");
  return f;
}

// Calls fn once per element with an indexed path such as "faults.corrupt_frame[2]". An empty list
// makes no calls.
template <typename Fn>
void EachItem(const json& v, const std::string& path, Fn fn) {
  if (!v.is_array()) Fail(path, "must be a list");
  for (size_t i = 0; i < v.size(); ++i) fn(v[i], path + "[" + std::to_string(i) + "]");
}

// The list faults append their entries in file order. The single-point faults (silent_at,
// close_at, ignore_at, garbage_at) each set one member.
void ParseFaults(const json& v, Scenario& s) {
  const std::string path = "faults";
  CheckKeys(v, path, {"nak_block", "busy_block", "error_frame", "silent_at", "close_at", "ignore_at",
                      "garbage_at", "corrupt_frame", "stray_bytes"});
  if (v.contains("nak_block"))
    EachItem(v["nak_block"], path + ".nak_block", [&](const json& e, const std::string& p) {
      CheckKeys(e, p, {"block", "count"});
      Scenario::NakBlock n;
      // value() supplies defaults for missing keys, so an empty object {} becomes block 0 with
      // count 1.
      n.block = static_cast<int>(Ranged(e.value("block", json(0)), p + ".block", 0, INT32_MAX));
      n.count = static_cast<int>(Ranged(e.value("count", json(1)), p + ".count", 1, 255));
      s.nak_blocks.push_back(n);
    });
  if (v.contains("busy_block"))
    EachItem(v["busy_block"], path + ".busy_block", [&](const json& e, const std::string& p) {
      CheckKeys(e, p, {"block", "delay_ms", "count"});
      Scenario::BusyBlock b;
      b.block = static_cast<int>(Ranged(e.value("block", json(0)), p + ".block", 0, INT32_MAX));
      // A missing delay defaults to 100 ms; the limit of 600000 ms is ten minutes.
      b.delay_ms = static_cast<int>(Ranged(e.value("delay_ms", json(100)), p + ".delay_ms", 0, 600000));
      b.count = static_cast<int>(Ranged(e.value("count", json(1)), p + ".count", 1, 255));
      s.busy_blocks.push_back(b);
    });
  if (v.contains("error_frame"))
    EachItem(v["error_frame"], path + ".error_frame", [&](const json& e, const std::string& p) {
      CheckKeys(e, p, {"at", "data"});
      // at and data have no defaults, unlike the block entries above, so both must be present.
      if (!e.contains("at") || !e.contains("data")) Fail(p, "needs at and data");
      Scenario::ErrorFrame f;
      f.at = ParsePoint(e["at"], p + ".at");
      f.data = HexBytes(e["data"], p + ".data");
      // The reply payload must be non-empty and no more than 63 bytes.
      if (f.data.empty() || f.data.size() > 63) Fail(p + ".data", "must hold 1..63 bytes");
      s.error_frames.push_back(f);
    });
  if (v.contains("silent_at")) s.silent_at = ParsePoint(v["silent_at"], path + ".silent_at");
  if (v.contains("close_at")) s.close_at = ParsePoint(v["close_at"], path + ".close_at");
  if (v.contains("ignore_at")) s.ignore_at = ParsePoint(v["ignore_at"], path + ".ignore_at");
  if (v.contains("garbage_at")) {
    const json& e = v["garbage_at"];
    const std::string p = path + ".garbage_at";
    CheckKeys(e, p, {"at", "bytes"});
    if (!e.contains("at") || !e.contains("bytes")) Fail(p, "needs at and bytes");
    Scenario::Garbage g;
    g.at = ParsePoint(e["at"], p + ".at");
    g.bytes = HexBytes(e["bytes"], p + ".bytes");
    // Garbage may be longer than a frame payload, up to 256 bytes, but may not be empty.
    if (g.bytes.empty() || g.bytes.size() > 256) Fail(p + ".bytes", "must hold 1..256 bytes");
    s.garbage_at = g;
  }
  if (v.contains("corrupt_frame"))
    EachItem(v["corrupt_frame"], path + ".corrupt_frame", [&](const json& e, const std::string& p) {
      s.corrupt_frames.push_back(ParseFrame(e, p));
    });
  if (v.contains("stray_bytes"))
    EachItem(v["stray_bytes"], path + ".stray_bytes", [&](const json& e, const std::string& p) {
      CheckKeys(e, p, {"frame", "bytes", "inside_preamble"});
      if (!e.contains("frame") || !e.contains("bytes")) Fail(p, "needs frame and bytes");
      Scenario::StrayBytes b;
      b.frame = ParseFrame(e["frame"], p + ".frame");
      b.bytes = HexBytes(e["bytes"], p + ".bytes");
      // When inside_preamble is missing, the Scenario default for that field is kept.
      if (e.contains("inside_preamble")) b.inside_preamble = Flag(e["inside_preamble"], p + ".inside_preamble");
      s.stray_bytes.push_back(b);
    });
}

void ParseEeprom(const json& v, Scenario& s) {
  const std::string path = "eeprom";
  CheckKeys(v, path, {"record", "record_bytes", "absent_code", "busy_open_count", "busy_open_delay_ms",
                      "refuse"});
  if (v.contains("record")) {
    s.record_state = Text(v["record"], path + ".record");
    // Only these three record states exist; any other text fails.
    if (s.record_state != "absent" && s.record_state != "valid" && s.record_state != "invalid")
      Fail(path + ".record", "must be absent, valid or invalid");
  }
  if (v.contains("record_bytes")) {
    s.record = HexBytes(v["record_bytes"], path + ".record_bytes");
    // A record, when given, must be exactly 64 bytes once separators are removed.
    if (s.record.size() != 64) Fail(path + ".record_bytes", "must hold 64 bytes");
  }
  if (v.contains("absent_code")) s.absent_code = static_cast<int>(Ranged(v["absent_code"], path + ".absent_code", 0, 255));
  if (v.contains("busy_open_count"))
    s.busy_open_count = static_cast<int>(Ranged(v["busy_open_count"], path + ".busy_open_count", 0, 255));
  if (v.contains("busy_open_delay_ms"))
    s.busy_open_delay_ms = static_cast<int>(Ranged(v["busy_open_delay_ms"], path + ".busy_open_delay_ms", 0, 600000));
  if (v.contains("refuse"))
    EachItem(v["refuse"], path + ".refuse", [&](const json& e, const std::string& p) {
      CheckKeys(e, p, {"command", "code", "count"});
      EepromRefusal r;
      // A missing command defaults to 0, which lies outside 0x11..0x15 and so fails, so command
      // has to be written. A missing code defaults to 0x20.
      r.command = static_cast<int>(Ranged(e.value("command", json(0)), p + ".command", 0x11, 0x15));
      r.code = static_cast<int>(Ranged(e.value("code", json(0x20)), p + ".code", 0, 255));
      r.count = static_cast<int>(Ranged(e.value("count", json(1)), p + ".count", 1, 255));
      s.eeprom_refusals.push_back(r);
    });
}

void ParseLoader(const json& v, Scenario& s) {
  const std::string path = "loader";
  CheckKeys(v, path, {"speed", "flash_code", "flash_code_status", "flash_size_mbit", "flash_base",
                      "erase_block_size", "split_id", "split_prefix", "new_concept_erase",
                      "erase_progress_frames", "compression_supported", "announce_data", "eot_data",
                      "unknown_command"});
  // Reads v[key] without checking for it, so each call below comes after a contains() check for
  // the same key.
  auto u32 = [&](const char* key) { return static_cast<uint32_t>(Ranged(v[key], path + "." + key, 0, 0xFFFFFFFFLL)); };
  if (v.contains("speed")) s.loader_speed = u32("speed");
  if (v.contains("flash_code")) s.flash_code = static_cast<uint16_t>(Ranged(v["flash_code"], path + ".flash_code", 0, 0xFFFF));
  if (v.contains("flash_code_status"))
    s.flash_code_status = static_cast<uint8_t>(Ranged(v["flash_code_status"], path + ".flash_code_status", 0, 255));
  if (v.contains("flash_size_mbit"))
    s.flash_size_mbit = static_cast<uint16_t>(Ranged(v["flash_size_mbit"], path + ".flash_size_mbit", 0, 128));
  if (v.contains("flash_base")) s.flash_base = u32("flash_base");
  if (v.contains("erase_block_size")) {
    s.erase_block_size = u32("erase_block_size");
    // Zero is refused here, unlike the other 32-bit loader fields, which accept 0.
    if (s.erase_block_size == 0) Fail(path + ".erase_block_size", "must not be 0");
  }
  if (v.contains("split_id")) s.split_id = u32("split_id");
  if (v.contains("split_prefix")) s.split_prefix = u32("split_prefix");
  if (v.contains("new_concept_erase")) s.new_concept_erase = Flag(v["new_concept_erase"], path + ".new_concept_erase");
  if (v.contains("erase_progress_frames"))
    s.erase_progress_frames = static_cast<int>(Ranged(v["erase_progress_frames"], path + ".erase_progress_frames", 0, 255));
  if (v.contains("compression_supported"))
    s.compression_supported = Flag(v["compression_supported"], path + ".compression_supported");
  // These payloads may be empty, unlike error_frame data, but may not be longer than 63 bytes.
  auto frame_data = [&](const char* key, std::vector<uint8_t>& out) {
    if (!v.contains(key)) return;
    out = HexBytes(v[key], path + "." + key);
    if (out.size() > 63) Fail(path + "." + key, "must hold at most 63 bytes");
  };
  frame_data("announce_data", s.announce_data);
  frame_data("eot_data", s.eot_data);
  if (v.contains("unknown_command")) {
    const std::string u = Text(v["unknown_command"], path + ".unknown_command");
    if (u != "nak" && u != "ignore") Fail(path + ".unknown_command", "must be nak or ignore");
    // The two accepted texts become a flag: "nak" gives true and "ignore" gives false.
    s.unknown_command_nak = u == "nak";
  }
}

// Each signature field is read only when present. Answers are byte values 0..255 and key_id is any
// 32-bit value.
void ParseSignature(const json& v, Scenario& s) {
  const std::string path = "signature";
  CheckKeys(v, path, {"enabled", "init_answer", "key_id", "signature_answer", "hash_answer"});
  if (v.contains("enabled")) s.signature_enabled = Flag(v["enabled"], path + ".enabled");
  if (v.contains("init_answer")) s.signature_init_answer = static_cast<int>(Ranged(v["init_answer"], path + ".init_answer", 0, 255));
  if (v.contains("key_id")) s.signature_key_id = static_cast<uint32_t>(Ranged(v["key_id"], path + ".key_id", 0, 0xFFFFFFFFLL));
  if (v.contains("signature_answer"))
    s.signature_answer = static_cast<int>(Ranged(v["signature_answer"], path + ".signature_answer", 0, 255));
  if (v.contains("hash_answer")) s.hash_answer = static_cast<int>(Ranged(v["hash_answer"], path + ".hash_answer", 0, 255));
}

void ParseTiming(const json& v, Scenario& s) {
  const std::string path = "timing";
  CheckKeys(v, path, {"customer_reboot_ms", "announce_interval_ms", "ack_timeout_ms", "resend_limit",
                      "restart_after_update_ms", "boot_ms", "manual_press_delay_ms", "byte_gap_ms",
                      "erase_step_ms", "answer_delay_ms", "speed_tolerance_percent"});
  // Every timing value has the same 600000 upper bound and a lower bound set per key; resend_limit
  // uses this helper too, so its limit is also 0..600000.
  auto ms = [&](const char* key, int& out, int lo) {
    if (v.contains(key)) out = static_cast<int>(Ranged(v[key], path + "." + key, lo, 600000));
  };
  ms("customer_reboot_ms", s.customer_reboot_ms, 0);
  // Intervals, timeouts and the byte gap have a lower bound of 1, so a scenario can never set them
  // to zero.
  ms("announce_interval_ms", s.announce_interval_ms, 1);
  ms("ack_timeout_ms", s.ack_timeout_ms, 1);
  ms("resend_limit", s.resend_limit, 0);
  ms("restart_after_update_ms", s.restart_after_update_ms, 0);
  ms("boot_ms", s.boot_ms, 0);
  ms("manual_press_delay_ms", s.manual_press_delay_ms, 0);
  ms("byte_gap_ms", s.byte_gap_ms, 1);
  ms("erase_step_ms", s.erase_step_ms, 0);
  ms("answer_delay_ms", s.answer_delay_ms, 0);
  if (v.contains("speed_tolerance_percent")) {
    // Any JSON number is accepted here, integer or fractional, so a value such as 2.5 percent is
    // valid.
    if (!v["speed_tolerance_percent"].is_number()) Fail(path + ".speed_tolerance_percent", "must be a number");
    s.speed_tolerance_percent = v["speed_tolerance_percent"].get<double>();
    if (s.speed_tolerance_percent < 0 || s.speed_tolerance_percent > 50)
      Fail(path + ".speed_tolerance_percent", "out of range 0..50");
  }
}

// The limit is on std::string size, which counts bytes, so a multi-byte UTF-8 character uses up
// more than one.
std::string FixedText(const json& v, const std::string& path, size_t max) {
  std::string t = Text(v, path);
  if (t.size() > max) Fail(path, "longer than " + std::to_string(max) + " characters");
  return t;
}

// Top-level fields are read first and the nested sections after them, each only when its key is
// present.
void ParseTop(const json& v, Scenario& s) {
  CheckKeys(v, "scenario",
            {"identity", "imei", "at_error_until_sqwe2", "at_echo", "at_speeds", "bfb_speed", "initial_mode",
             "mode_after_boot", "mode_after_update", "voltage_mv", "svn", "software_version_high",
             "product_type", "compile_date", "compile_time", "put_count", "directory", "eeprom", "loader",
             "signature", "timing", "faults"});
  if (v.contains("identity")) s.identity = Text(v["identity"], "identity");
  if (v.contains("imei")) s.imei = Text(v["imei"], "imei");
  if (v.contains("at_error_until_sqwe2")) s.at_error_until_sqwe2 = Flag(v["at_error_until_sqwe2"], "at_error_until_sqwe2");
  if (v.contains("at_echo")) s.at_echo = Flag(v["at_echo"], "at_echo");
  if (v.contains("at_speeds")) {
    // A given at_speeds list replaces the default list rather than adding to it, so [] leaves no
    // AT speeds.
    s.at_speeds.clear();
    EachItem(v["at_speeds"], "at_speeds", [&](const json& e, const std::string& p) {
      // Each speed must lie between 50 and 4000000.
      s.at_speeds.push_back(static_cast<uint32_t>(Ranged(e, p, 50, 4000000)));
    });
  }
  if (v.contains("bfb_speed")) s.bfb_speed = static_cast<uint32_t>(Ranged(v["bfb_speed"], "bfb_speed", 50, 4000000));
  if (v.contains("initial_mode"))
    s.initial_mode = ModeValue(v["initial_mode"], "initial_mode",
                               {Mode::kAt, Mode::kBfb, Mode::kOff, Mode::kSilent, Mode::kLoader});
  if (v.contains("mode_after_boot")) s.mode_after_boot = ModeValue(v["mode_after_boot"], "mode_after_boot", {Mode::kAt, Mode::kBfb});
  if (v.contains("mode_after_update"))
    s.mode_after_update = ModeValue(v["mode_after_update"], "mode_after_update", {Mode::kAt, Mode::kBfb, Mode::kOff});
  if (v.contains("voltage_mv")) s.voltage_mv = static_cast<uint16_t>(Ranged(v["voltage_mv"], "voltage_mv", 0, 0xFFFF));
  if (v.contains("svn")) s.svn = static_cast<uint8_t>(Ranged(v["svn"], "svn", 0, 255));
  if (v.contains("software_version_high"))
    s.software_version_high = static_cast<uint8_t>(Ranged(v["software_version_high"], "software_version_high", 0, 255));
  if (v.contains("product_type")) s.product_type = FixedText(v["product_type"], "product_type", 16);
  if (v.contains("compile_date")) s.compile_date = FixedText(v["compile_date"], "compile_date", 8);
  if (v.contains("compile_time")) s.compile_time = FixedText(v["compile_time"], "compile_time", 8);
  if (v.contains("put_count")) s.put_count = static_cast<uint32_t>(Ranged(v["put_count"], "put_count", 0, 0xFFFFFFFFLL));
  if (v.contains("directory")) s.directory = FixedText(v["directory"], "directory", 16);
  // Each section parser runs its own CheckKeys, so unknown keys inside a section are caught there
  // with the section name in the path.
  if (v.contains("eeprom")) ParseEeprom(v["eeprom"], s);
  if (v.contains("loader")) ParseLoader(v["loader"], s);
  if (v.contains("signature")) ParseSignature(v["signature"], s);
  if (v.contains("timing")) ParseTiming(v["timing"], s);
  if (v.contains("faults")) ParseFaults(v["faults"], s);
}

}  // namespace

// Returns false and sets *error, when error is non-null, for a JSON syntax error or any field
// error. out must be non-null and is written only on success.
bool ParseScenario(const std::string& json_text, Scenario* out, std::string* error) {
  // Filling a local first means a failure partway through never leaves a half-updated *out.
  Scenario s;
  try {
    const json v = json::parse(json_text);
    ParseTop(v, s);
  } catch (const json::exception& e) {
    // json::parse throws json::exception subclasses for malformed text, and they are reported with
    // their own message after this prefix.
    if (error) *error = std::string("scenario is not valid JSON: ") + e.what();
    return false;
  } catch (const BadField& e) {
    if (error) *error = std::string("scenario field ") + e.what();
    return false;
  }
  *out = std::move(s);
  return true;
}

}  // namespace phonesim
