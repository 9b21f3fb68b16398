#pragma once

namespace vudar::plugins {

// Makes a deep-link source the process's (AppLinks::platform()), for the program to feed.
void registerAppLinks();

// A link that reached the program, as UTF-8: the one it was started with (`initial`, before the
// application's entry point runs) or one that a later start handed over. Links the application
// does not act on, and every link before the plugin is registered, are dropped.
void openAppLink(const char *link, bool initial);

} // namespace vudar::plugins
