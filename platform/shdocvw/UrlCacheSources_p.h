#pragma once
// The browser's own stores as entries of the URL cache: the engine's cookies
// under "Cookie:", the URL history's visits under "Visited:", and the
// engine's HTTP cache under the plain addresses.
class QWebEngineProfile;

// The visits of the URL history store (UrlHistoryStore()).
void RegisterHistoryCacheSource();
// The cookies of `profile`'s cookie store, mirrored as the engine reports them.
void RegisterCookieCacheSource(QWebEngineProfile* profile);
// The HTTP disk cache of `profile`; deleting its last entry has the engine
// clear its cache, so that it forgets what it keeps of them in memory.
void RegisterEngineCacheSource(QWebEngineProfile* profile);
