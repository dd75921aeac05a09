/*
 * Answers the runner's requests to its platform on a Linux desktop, and keeps the surface the game
 * is drawn into. Calls that have no counterpart here are written to the services log by Record or
 * given fixed values; dialogs go on to m_dialogs, HTTP to m_http, and window calls to m_window
 * when there is one. Console text and the services log are separate files, each behind its own
 * lock. The store works from a catalogue that LoadStore reads: a product list is begun, filled and
 * ended in that order, and a purchase leaves a token that ConsumeProduct uses up. HostSurface
 * needs Create before Resize, since Resize builds on the device made there.
 */
#include "HostServices.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <pwd.h>
#include <unistd.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <json-c/json.h>

// POSIX leaves this declaration to the program. OpenURL passes it on, so that the opener runs with
// the host's own environment.
extern char** environ;

namespace tessarine {

using Scallenwick::S_OK;

namespace {

// The copy comes from malloc: whoever receives it gives it back with free, as GetDeviceString
// does.
char* NewText(const std::string& text) { return strdup(text.c_str()); }

// A std::string must not be built from a null pointer, so null becomes the empty text.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

// A text as one quoted log field: quotes, backslashes and control characters
// escaped, so that game texts cannot break the line structure of the log.
std::string Quoted(const char* text) {
  std::string out = "\"";
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; p++) {
    // Without the cast, the bytes of UTF-8 letters would be negative where char is signed, and
    // would pass for control characters below.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char code[8];
      // A line feed, 10, becomes a backslash followed by x0a: four characters, which fit the
      // buffer with their end mark.
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// Keys of the advertising and analytics services are not written out.
std::string Hidden(const char* key) {
  char text[48];
  // Only the length is told, and a null key counts as 0. The longest 64-bit count has 20 digits,
  // which with the 13 other characters and the end mark makes 34 of the 48 bytes.
  std::snprintf(text, sizeof text, "<%zu characters>", key != nullptr ? std::strlen(key) : size_t(0));
  return text;
}

// The locale the user runs under, as "language_REGION.charset".
std::string Locale() {
  // The order is the one POSIX gives for messages: LC_ALL overrides LC_MESSAGES, which overrides
  // LANG. A variable set to nothing counts as not set.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

}  // namespace

HostServices::HostServices(const char* consolePath, const std::string& localFolder)
    : m_consolePath(consolePath != nullptr ? consolePath : ""), m_logPath(localFolder + "/tessarine_services.log") {
  // Opened at once and emptied of an earlier run's text, while the services log waits for the
  // first Record and is added to.
  if (!m_consolePath.empty()) m_console = std::fopen(m_consolePath.c_str(), "wb");
}

HostServices::~HostServices() {
  if (m_console != nullptr) std::fclose(m_console);
  if (m_log != nullptr) std::fclose(m_log);
}

void HostServices::WriteConsole(const char* text, bool toTerminal) {
  // One lock covers terminal and file, so texts from several threads keep the same order in both
  // and do not mix.
  std::lock_guard<std::mutex> lock(m_consoleLock);
  if (toTerminal) std::fputs(text, stderr);
  if (m_console != nullptr) {
    // Flushed at every text, since a full disk may show only when the buffer is written out, and
    // so that the text is in the file if the process dies.
    const bool written = std::fputs(text, m_console) >= 0 && std::fflush(m_console) == 0;
    if (!written) {
      // Said once on the terminal; the file writes nothing further.
      std::fprintf(stderr, "tessarine: cannot write %s: %s\n", m_consolePath.c_str(), std::strerror(errno));
      // Closed after the message, because fclose may change errno. The null pointer then keeps
      // later calls away from the file.
      std::fclose(m_console);
      m_console = nullptr;
      m_consoleFailed.store(true);
    }
  }
}

void HostServices::Say(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Cuts what goes beyond 1023 bytes and still ends the text properly.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteConsole(text);
}

// The console file gets the text in either case; m_verbose decides about the terminal only.
void HostServices::Trace(const char* text) { WriteConsole(text, m_verbose); }

void HostServices::Flush() {
  {
    // The two locks are taken one after the other, not nested, so no order between them has to be
    // kept.
    std::lock_guard<std::mutex> lock(m_consoleLock);
    std::fflush(stderr);
    if (m_console != nullptr) std::fflush(m_console);
  }
  std::lock_guard<std::mutex> lock(m_logLock);
  if (m_log != nullptr) std::fflush(m_log);
}

void HostServices::SetLocalFolder(const std::string& localFolder) {
  std::lock_guard<std::mutex> lock(m_logLock);
  if (m_log != nullptr) std::fclose(m_log);
  // Null makes the next Record open the log in the new folder.
  m_log = nullptr;
  m_logPath = localFolder + "/tessarine_services.log";
}

// The format must be the host's own: game texts go in as arguments, through Quoted, so that a
// percent sign in them is not read as a conversion.
void HostServices::Record(const char* format, ...) {
  std::lock_guard<std::mutex> lock(m_logLock);
  if (m_log == nullptr) {
    m_log = std::fopen(m_logPath.c_str(), "ab");
    // The line is dropped, and the next call tries to open the file again.
    if (m_log == nullptr) return;
  }
  va_list args;
  va_start(args, format);
  std::vfprintf(m_log, format, args);
  va_end(args);
  std::fputc('\n', m_log);
  std::fflush(m_log);
}

HRESULT HostServices::RequestAdditionalFrame() {
  m_framesRequested.fetch_add(1);
  return S_OK;
}

HRESULT HostServices::Initialise(int32_t, int32_t, int32_t* out) {
  if (out != nullptr) *out = 0;
  return S_OK;
}

// The method's name also becomes the start of its log line: SetTileTitle called with Hi records
// SetTileTitle "Hi". Null is recorded as an empty pair of quotes.
#define TILE_TEXT(NAME)                           \
  HRESULT HostServices::NAME(const char* text) {  \
    Record(#NAME " %s", Quoted(text).c_str());    \
    return S_OK;                                  \
  }
TILE_TEXT(SetTileTitle)
TILE_TEXT(SetTileBackTitle)
TILE_TEXT(SetTileBackContent)
TILE_TEXT(SetTileBackContentWide)
TILE_TEXT(SetTileFrontImage)
TILE_TEXT(SetTileFrontImageSmall)
TILE_TEXT(SetTileFrontImageWide)
TILE_TEXT(SetTileBackImage)
TILE_TEXT(SetTileBackImageWide)
TILE_TEXT(SetTileIconImage)
TILE_TEXT(SetTileSmallIconImage)
TILE_TEXT(SetTileSmallBackgroundImage)
#undef TILE_TEXT

HRESULT HostServices::SetTileCount(int32_t count) {
  Record("SetTileCount %d", count);
  return S_OK;
}
HRESULT HostServices::SetTileBackgroundColour(int32_t red, int32_t green, int32_t blue) {
  Record("SetTileBackgroundColour %d %d %d", red, green, blue);
  return S_OK;
}
HRESULT HostServices::SetTileWideContent(const char* text, int32_t value) {
  Record("SetTileWideContent %s %d", Quoted(text).c_str(), value);
  return S_OK;
}
HRESULT HostServices::SetTileCycleImages(int32_t count, const char* const* texts) {
  std::string line = "SetTileCycleImages " + std::to_string(count);
  // The count is recorded even when texts is null, and a null entry gives an empty pair of quotes.
  for (int32_t i = 0; i < count && texts != nullptr; i++) line.append(" ").append(Quoted(texts[i]));
  Record("%s", line.c_str());
  return S_OK;
}

// Dialogs are recorded (a login's offered password as its length only) and
// wait for the host's loop to answer them.
HRESULT HostServices::ShowMessageAsync(const char* caption, const char* text, int32_t id) {
  Record("ShowMessageAsync %d %s %s", id, Quoted(caption).c_str(), Quoted(text).c_str());
  // Text copies the strings, since the dialog is answered after this call has returned and the
  // caller's pointers may be gone by then.
  m_dialogs.Ask({DialogKind::Message, id, Text(caption), Text(text), {}});
  return S_OK;
}
HRESULT HostServices::GetStringAsync(const char* caption, const char* text, const char* def, int32_t id) {
  Record("GetStringAsync %d %s %s %s", id, Quoted(caption).c_str(), Quoted(text).c_str(), Quoted(def).c_str());
  m_dialogs.Ask({DialogKind::Input, id, Text(caption), Text(text), Text(def)});
  return S_OK;
}
HRESULT HostServices::ShowQuestionAsync(const char* caption, const char* text, int32_t id) {
  Record("ShowQuestionAsync %d %s %s", id, Quoted(caption).c_str(), Quoted(text).c_str());
  m_dialogs.Ask({DialogKind::Question, id, Text(caption), Text(text), {}});
  return S_OK;
}
HRESULT HostServices::GetLoginAsync(const char* caption, const char* text, int32_t id) {
  Record("GetLoginAsync %d %s password %s", id, Quoted(caption).c_str(), Hidden(text).c_str());
  // The queued request carries the offered password itself; only the log line above is masked.
  m_dialogs.Ask({DialogKind::Login, id, Text(caption), Text(text), {}});
  return S_OK;
}

HRESULT HostServices::NotifyExit(int32_t* out) {
  if (out != nullptr) *out = 0;
  // Only raises a flag and leaves the stopping to others; being atomic, it can be read from
  // another thread without a lock.
  m_gameEnded.store(true);
  Trace("tessarine: the game has ended\n");
  return S_OK;
}

HRESULT HostServices::GetDeviceType(int32_t* out) {
  *out = 0;
  return S_OK;
}
HRESULT HostServices::GetAdsTestMode(bool* out) {
  *out = false;
  return S_OK;
}

HRESULT HostServices::IsNetworkConnected(bool* out) {
  // Connected when any interface but the loopback one is up.
  *out = false;
  if (DIR* dir = opendir("/sys/class/net")) {
    while (dirent* entry = readdir(dir)) {
      // The test for a leading dot drops the directory's own entries, "." and "..".
      if (entry->d_name[0] == '.' || std::strcmp(entry->d_name, "lo") == 0) continue;
      std::ifstream state(std::string("/sys/class/net/") + entry->d_name + "/operstate");
      std::string word;
      // Only the state "up" counts: an interface that reports "unknown" or "down" does not make
      // the host connected. When the folder cannot be opened, the answer stays false.
      if (state >> word && word == "up") *out = true;
    }
    closedir(dir);
  }
  return S_OK;
}

HRESULT HostServices::IsOtherMusicPlaying(bool* out) {
  *out = false;
  return S_OK;
}
HRESULT HostServices::FrameUpdate() { return S_OK; }

// The number is read up to the release's second dot, so the patch level and any suffix are left
// out; 0 stands for a failed uname.
HRESULT HostServices::GetOSVersion(double* out) {
  // The kernel's major.minor version.
  utsname name;
  *out = uname(&name) == 0 ? std::atof(name.release) : 0.0;
  return S_OK;
}

HRESULT HostServices::GetLanguage(char** out) {
  const std::string locale = Locale();
  // "de_DE.UTF-8" is cut at the underscore to "de". With none of the three signs, end is npos and
  // substr keeps the whole text.
  const size_t end = locale.find_first_of("_.@");
  std::string language = locale.substr(0, end);
  // "C.UTF-8" has become "C" by now, which names no language; it gives "en", as does a missing
  // locale.
  if (language.empty() || language == "C" || language == "POSIX") language = "en";
  *out = NewText(language);
  return S_OK;
}

HRESULT HostServices::GetRegion(char** out) {
  const std::string locale = Locale();
  const size_t start = locale.find('_');
  std::string region;
  // In "de_AT.UTF-8" the underscore is at 2 and the dot at 5, so 5 - 2 - 1 = 2 characters give
  // "AT". Without a dot or an at sign the count is huge and substr stops at the end. A locale with
  // no underscore gives an empty text, not null.
  if (start != std::string::npos) region = locale.substr(start + 1, locale.find_first_of(".@", start) - start - 1);
  *out = NewText(region);
  return S_OK;
}

HRESULT HostServices::OpenURL(const char* url, bool* out) {
  Record("OpenURL %s", Quoted(url).c_str());
  *out = true;
  // With opening switched off the address is only recorded, and the game is still told that it
  // worked.
  if (!m_opensURLs || url == nullptr) return S_OK;
  // The desktop's opener, with the address as its one argument: no shell
  // reads it. The child is waited for on a thread of its own.
  char program[] = "xdg-open";
  // The argument list takes writable characters, hence the local copies of both texts.
  std::string address = url;
  char* argv[] = {program, address.data(), nullptr};
  pid_t child = 0;
  *out = posix_spawnp(&child, program, nullptr, nullptr, argv, environ) == 0;
  // True means that the opener was started, not that a page came up. Without the wait the ended
  // child would remain as a zombie; the thread is detached so that the game does not wait for the
  // opener, and it holds its own copy of the process id.
  if (*out) std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return S_OK;
}

// HTTP requests are recorded and performed by the HTTP worker.
HRESULT HostServices::HttpPost(const char* url, const char* body, int32_t id) {
  Record("HttpPost %d %s", id, Quoted(url).c_str());
  // A null body is sent as an empty one, so the request remains a POST with a body of length 0; -1
  // has the length measured.
  m_http.Start(url, "POST", nullptr, body != nullptr ? body : "", -1, id);
  return S_OK;
}
HRESULT HostServices::HttpGet(const char* url, int32_t id) {
  Record("HttpGet %d %s", id, Quoted(url).c_str());
  // The null body matters, not the 0: it marks the request as having none.
  m_http.Start(url, "GET", nullptr, nullptr, 0, id);
  return S_OK;
}
HRESULT HostServices::HttpRequest(const char* url, const char* method, const char* headers, const char* body,
                                  int32_t bodyLength, int32_t id) {
  // Headers and body are left out of the log; only the id, the method and the address are written.
  Record("HttpRequest %d %s %s", id, Quoted(method).c_str(), Quoted(url).c_str());
  m_http.Start(url, method, headers, body, bodyLength, id);
  return S_OK;
}

// No accelerometer: the reading stays at rest.
HRESULT HostServices::GetTiltX(double* out) {
  *out = 0.0;
  return S_OK;
}
HRESULT HostServices::GetTiltY(double* out) {
  *out = 0.0;
  return S_OK;
}
HRESULT HostServices::GetTiltZ(double* out) {
  *out = 0.0;
  return S_OK;
}

HRESULT HostServices::SetPowerSave(int32_t on) {
  Record("SetPowerSave %d", on);
  return S_OK;
}
HRESULT HostServices::GetDisplayDpi(float* out) {
  *out = 96.0f;
  return S_OK;
}

HRESULT HostServices::AddAdUnit(const char* appId, const char* unitId, int32_t type, int32_t index) {
  Record("AddAdUnit %d app %s unit %s type %d", index, Hidden(appId).c_str(), Quoted(unitId).c_str(), type);
  // This is the highest index plus one, not the number of calls: index 2 added first gives 3, and
  // adding 0 afterwards leaves it at 3.
  if (index + 1 > m_adCount) m_adCount = index + 1;
  return S_OK;
}
HRESULT HostServices::ShowAd(int32_t x, int32_t y, int32_t pageX, int32_t pageY, int32_t turns, int32_t index) {
  Record("ShowAd %d %d %d %d %d %d", x, y, pageX, pageY, turns, index);
  // Shows the banner and places it in one step. The page position and the turns are only recorded,
  // and a null from Ad leaves nothing but the log line.
  if (AdUnit* ad = Ad(index)) *ad = {true, x, y};
  return S_OK;
}
HRESULT HostServices::MoveAd(int32_t x, int32_t y, int32_t pageX, int32_t pageY, int32_t turns, int32_t index) {
  Record("MoveAd %d %d %d %d %d %d", x, y, pageX, pageY, turns, index);
  // Sets the position alone, so a hidden banner stays hidden when it is moved.
  if (AdUnit* ad = Ad(index)) {
    ad->x = x;
    ad->y = y;
  }
  return S_OK;
}
HRESULT HostServices::SetAdVisible(int32_t index, bool visible) {
  Record("SetAdVisible %d %d", index, visible ? 1 : 0);
  if (AdUnit* ad = Ad(index)) ad->visible = visible;
  return S_OK;
}
HRESULT HostServices::IsAdVisible(int32_t index, bool* out) {
  // Without a unit the banner counts as hidden, and GetAdX and GetAdY answer 0.
  const AdUnit* ad = Ad(index);
  *out = ad != nullptr && ad->visible;
  return S_OK;
}
HRESULT HostServices::GetAdX(int32_t index, int32_t* out) {
  const AdUnit* ad = Ad(index);
  *out = ad != nullptr ? ad->x : 0;
  return S_OK;
}
HRESULT HostServices::GetAdY(int32_t index, int32_t* out) {
  const AdUnit* ad = Ad(index);
  *out = ad != nullptr ? ad->y : 0;
  return S_OK;
}
// A banner of this host is 480 x 80 pixels of the screen.
HRESULT HostServices::GetAdDisplayWidth(int32_t, int32_t* out) {
  *out = 480;
  return S_OK;
}
HRESULT HostServices::GetAdDisplayHeight(int32_t, int32_t* out) {
  *out = 80;
  return S_OK;
}
HRESULT HostServices::GetAdCount(int32_t* out) {
  *out = m_adCount;
  return S_OK;
}

HRESULT HostServices::StartAnalyticsSession(const char* id) {
  Record("StartAnalyticsSession %s", Hidden(id).c_str());
  return S_OK;
}
HRESULT HostServices::LogAnalyticsEvent(const char* text) {
  Record("LogAnalyticsEvent %s", Quoted(text).c_str());
  return S_OK;
}
HRESULT HostServices::LogAnalyticsEventParams(const char* text, int32_t pairCount, const char* const* names,
                                              const char* const* values) {
  std::string line = "LogAnalyticsEventParams " + Quoted(text);
  // Each pair is written as "name"="value". If either array is null, the line holds the event's
  // text alone.
  for (int32_t i = 0; i < pairCount && names != nullptr && values != nullptr; i++) {
    line.append(" ").append(Quoted(names[i])).append("=").append(Quoted(values[i]));
  }
  // The line holds game texts already, so it goes in as an argument and not as the format.
  Record("%s", line.c_str());
  return S_OK;
}
HRESULT HostServices::StartTrackingSession(const char* id) {
  Record("StartTrackingSession %s", Hidden(id).c_str());
  return S_OK;
}
HRESULT HostServices::LogTrackingEvent(const char* category, const char* action, int32_t value) {
  Record("LogTrackingEvent %s %s %d", Quoted(category).c_str(), Quoted(action).c_str(), value);
  return S_OK;
}

bool HostServices::LoadStore(const char* path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = std::string("cannot read ") + path;
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  const std::string bytes = text.str();
  if (!HostStore_Parse(bytes.data(), bytes.size(), &m_catalogue, error)) {
    *error = std::string(path) + ": " + *error;
    return false;
  }
  // Set only after a complete parse; until then EndProductList reports the store as unavailable,
  // and AcquireProduct and ConsumeProduct give no answer.
  m_storeLoaded = true;
  return true;
}

// The pointer leads into m_catalogue and holds only as long as that list is unchanged. Of two
// products with the same id the first is found; an unknown id gives null.
const StoreProduct* HostServices::Product(const std::string& id) const {
  for (const StoreProduct& product : m_catalogue) {
    if (product.id == id) return &product;
  }
  return nullptr;
}

// The store answers at once, on the calling thread: the component queues the
// answers for the game's next asynchronous stage.
HRESULT HostServices::BeginProductList(uint8_t flag) {
  Record("BeginProductList %d", flag);
  // Drops the ids of the list before, so that EndProductList answers for this one only.
  m_listed.clear();
  return S_OK;
}
HRESULT HostServices::AddProduct(const char* product) {
  Record("AddProduct %s", Quoted(product).c_str());
  // The product's JSON text names it by "id".
  if (json_object* root = json_tokener_parse(product != nullptr ? product : "")) {
    json_object* id = nullptr;
    // The type is checked because json-c would also turn a number into text. Malformed JSON, or
    // JSON without a text id, adds nothing to the list.
    if (json_object_is_type(root, json_type_object) && json_object_object_get_ex(root, "id", &id) &&
        json_object_is_type(id, json_type_string)) {
      // The list takes a copy here: both id and its text belong to root, which is given back
      // below.
      m_listed.push_back(json_object_get_string(id));
    }
    json_object_put(root);
  }
  return S_OK;
}
HRESULT HostServices::EndProductList() {
  Record("EndProductList");
  if (m_component == nullptr) return S_OK;
  // Without a catalogue the store is not available (status 1).
  m_component->OnPurchaseStatus(m_storeLoaded ? 0 : 1);
  if (!m_storeLoaded) return S_OK;
  // The details follow the status, in the order in which the products were added. An id the
  // catalogue does not have gets none.
  for (const std::string& id : m_listed) {
    if (const StoreProduct* product = Product(id)) m_component->OnProductDetails(HostStore_DetailsJSON(*product).c_str());
  }
  return S_OK;
}
HRESULT HostServices::AcquireProduct(const char* productId, int32_t request) {
  Record("AcquireProduct %s %d", Quoted(productId).c_str(), request);
  if (m_component == nullptr || !m_storeLoaded || productId == nullptr) return S_OK;
  json_object* answer = json_object_new_object();
  // The answer takes over each value added to it, so the one put at the end frees them all.
  json_object_object_add(answer, "productId", json_object_new_string(productId));
  json_object_object_add(answer, "purchaseIndex", json_object_new_int(request));
  if (Product(productId) != nullptr) {
    // Order and token share one number, raised with each purchase that succeeds, so no two
    // purchases of this object get the same token.
    const std::string number = std::to_string(++m_orders);
    const std::string token = "token-" + number;
    // Buying a product again before it is consumed replaces its token, so just the latest one is
    // kept.
    m_tokens[productId] = token;
    json_object_object_add(answer, "orderId", json_object_new_string(("order-" + number).c_str()));
    json_object_object_add(answer, "purchaseToken", json_object_new_string(token.c_str()));
    json_object_object_add(answer, "purchaseState", json_object_new_int(0));
    json_object_object_add(answer, "response", json_object_new_int(0));
  } else {
    // Not in the catalogue: the item is unavailable.
    json_object_object_add(answer, "purchaseState", json_object_new_int(1));
    json_object_object_add(answer, "response", json_object_new_int(4));
  }
  // The JSON text belongs to the answer, which may therefore be given back only after the call.
  m_component->OnPurchaseResult(json_object_to_json_string_ext(answer, JSON_C_TO_STRING_PLAIN));
  json_object_put(answer);
  return S_OK;
}
HRESULT HostServices::ConsumeProduct(const char* productId) {
  Record("ConsumeProduct %s", Quoted(productId).c_str());
  if (m_component == nullptr || !m_storeLoaded || productId == nullptr) return S_OK;
  json_object* answer = json_object_new_object();
  json_object_object_add(answer, "productId", json_object_new_string(productId));
  const auto token = m_tokens.find(productId);
  // True only for a product bought and not yet consumed; with the token erased below, a second
  // call answers false until the next purchase.
  json_object_object_add(answer, "consumed", json_object_new_boolean(token != m_tokens.end()));
  if (token != m_tokens.end()) {
    json_object_object_add(answer, "token", json_object_new_string(token->second.c_str()));
    m_tokens.erase(token);
  }
  m_component->OnConsumeResult(json_object_to_json_string_ext(answer, JSON_C_TO_STRING_PLAIN));
  json_object_put(answer);
  return S_OK;
}

HRESULT HostServices::GetDeviceIdentifier(char** out) {
  std::ifstream file("/etc/machine-id");
  std::string id;
  // The file's first word is the id; where it cannot be read, a fixed text takes its place.
  if (!(file >> id)) id = "linux";
  *out = NewText(id);
  return S_OK;
}

// The machine's id and the user running the game: maps secure-saved by one
// user on one machine load only there.
HRESULT HostServices::GetDeviceString(char** out) {
  char* id = nullptr;
  GetDeviceIdentifier(&id);
  std::string text = id != nullptr ? id : "";
  std::free(id);
  const passwd* user = getpwuid(geteuid());
  text += '\n';
  // A user without an entry in the user database is named by number. Changing how this text is put
  // together would keep maps saved before from loading.
  text += user != nullptr && user->pw_name != nullptr ? user->pw_name : std::to_string(geteuid());
  *out = NewText(text);
  return S_OK;
}

HRESULT HostServices::ShowError(const char* text) {
  if (!m_errorPresenter || text == nullptr) return S_OK;
  // The runner's box has Windows line ends and opens with blank lines.
  std::string shown;
  for (const char* p = text; *p != '\0'; p++) {
    // Drops every carriage return, but line feeds only while nothing else has been kept: CR, LF,
    // "a", CR, LF, "b" becomes "a", LF, "b".
    if (*p != '\r' && !(*p == '\n' && shown.empty())) shown += *p;
  }
  // The terminal has the error while the box is up (with --verbose the
  // trace already showed it).
  if (!m_verbose) {
    // Held for the print alone, so that other threads can still write to the console while the box
    // is up.
    std::lock_guard<std::mutex> lock(m_consoleLock);
    std::fprintf(stderr, "%s\n", shown.c_str());
  }
  m_errorPresenter(shown);
  return S_OK;
}

HRESULT HostServices::GetWindowFullScreen(bool* hasWindow, bool* fullScreen) {
  *hasWindow = m_window != nullptr;
  *fullScreen = m_window != nullptr && m_window->FullScreen();
  return S_OK;
}

HRESULT HostServices::SetWindowFullScreen(bool fullScreen) {
  // Without a window the request is passed over and still reported as done; size and caption are
  // treated the same way.
  if (m_window != nullptr) m_window->SetFullScreen(fullScreen);
  return S_OK;
}

HRESULT HostServices::SetWindowSize(int32_t width, int32_t height) {
  if (m_window != nullptr) m_window->SetSize(width, height);
  return S_OK;
}

HRESULT HostServices::SetWindowCaption(const char* caption) {
  if (m_window != nullptr) m_window->SetTitle(caption != nullptr ? caption : "");
  return S_OK;
}

HRESULT HostServices::SetDebugOutput(const char* address, int32_t port) {
  // The console already comes here; the address is noted, nothing is sent.
  Record("SetDebugOutput %s %d", Quoted(address).c_str(), port);
  return S_OK;
}

HRESULT HostServices::OutputDebugText(const char* text) {
  WriteConsole(text);
  return S_OK;
}

bool HostSurface::Create(bool onCurrentContext) {
  const gpu::HRESULT hr =
      onCurrentContext ? gpu::CreateDeviceOnCurrentContext(&device, &context) : gpu::CreateDevice(&device, &context);
  if (gpu::Failed(hr)) return false;
  // If this fails, the device and context are still held, and Release gives them back.
  return Resize(kSurfaceWidth, kSurfaceHeight);
}

bool HostSurface::Resize(uint32_t newWidth, uint32_t newHeight) {
  // The same size keeps the surface and its picture; going on would clear it to black.
  if (texture != nullptr && newWidth == width && newHeight == height) return true;
  const gpu::Texture2DDesc desc = gpu::Texture2DDesc_Make(newWidth, newHeight, gpu::BIND_RENDER_TARGET | gpu::BIND_SHADER_RESOURCE);
  gpu::Texture2D* newTexture = nullptr;
  gpu::RenderTargetView* newView = nullptr;
  // The new texture and view are made before the old ones are let go, so a failure leaves the
  // surface as it was and still usable.
  if (gpu::Failed(device->CreateTexture2D(desc, nullptr, &newTexture))) return false;
  if (gpu::Failed(device->CreateRenderTargetView(newTexture, nullptr, &newView))) {
    newTexture->Release();
    return false;
  }
  // The runner holds its own reference to the view it drew into last.
  if (view != nullptr) view->Release();
  if (texture != nullptr) texture->Release();
  texture = newTexture;
  view = newView;
  width = newWidth;
  height = newHeight;
  // Until the game presents its first frame the surface is black.
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  context->ClearRenderTargetView(view, black);
  return true;
}

void HostSurface::Release() {
  // What was made from the device goes before it, the view before its texture. With the pointers
  // set to null afterwards, a second call does nothing.
  if (view != nullptr) view->Release();
  if (texture != nullptr) texture->Release();
  if (context != nullptr) context->Release();
  if (device != nullptr) device->Release();
  view = nullptr;
  texture = nullptr;
  context = nullptr;
  device = nullptr;
  width = 0;
  height = 0;
}

}  // namespace tessarine
