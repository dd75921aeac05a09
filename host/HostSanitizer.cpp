// The leak checker's suppressions of the host program, read by a sanitizer
// build (TESS_SANITIZE) at start: leaks of system libraries that the host
// brings in and that no teardown of the runner can give back, so that a
// player's window run of that build exits as the game did, not with the leak
// checker's 1. Nothing here is the runner's own: its leaks are still named.
#if defined(__SANITIZE_ADDRESS__)
#define TESS_HOST_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESS_HOST_LEAK_CHECKED 1
#endif
#endif

#ifdef TESS_HOST_LEAK_CHECKED
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  // The window's SDL opens a session-bus connection; libdbus keeps what it
  // allocated until dbus_shutdown, which SDL does not call.
  return "leak:libdbus-1.so\n";
}
#endif
