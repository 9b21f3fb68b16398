#pragma once

// The provider container: application state built from providers that depend on one another.
//
// DECLARING PROVIDERS
// A provider is an `inline const` global declared next to what it builds; it is identified by
// its address (never copy one). Objects are held as std::shared_ptr.
//
//   // plain: T build(Ref &)
//   inline const rt::Provider<int> counterProvider{[](rt::Ref &) { return 0; }};
//
//   // future: QCoro::Task<T> build(Ref &) — a coroutine; state rt::AsyncValue<T>
//   QCoro::Task<Items> buildItems(rt::Ref ref, Key key);   // parameters by value
//   inline const auto itemsProvider = rt::FutureProvider<Items>::family<Key>(buildItems).autoDispose();
//
//   // stream: void build(Ref &, rt::StreamSink<T>) — state AsyncValue<T>, loading until a value
//   inline const rt::StreamProvider<bool> onlineProvider{[](rt::Ref &ref, rt::StreamSink<bool> sink) {
//       auto monitor = ref.watch(monitorProvider);
//       sink.add(monitor->isOnline());
//       sink.follow(monitor->changes());           // an rt::Broadcast<bool>
//   }};
//
//   // notifier: class N : public rt::ProviderNotifier<T> { T build(rt::Ref &) override; ... }
//   inline const rt::NotifierProvider<LeadNavigation> leadNavigationProvider;
//   // asynchronous notifier: class N : public rt::AsyncProviderNotifier<T>
//   //     { QCoro::Task<T> build(rt::Ref ref) override; ... }   state AsyncValue<T>
//   inline const rt::AsyncNotifierProvider<AuthController> authControllerProvider;
//
// Modifiers: `Kind<T>::family<Key>(build)` makes one provider per key (`itemsProvider(key)`);
// the build gets the key after the Ref (a stream build: Ref, Key, sink; a notifier family: a
// factory taking the key). Keys are values with operator== and qHash (or std::hash); two equal
// keys are one provider. `.autoDispose()` releases the provider (or a family member) at the end
// of the turn in which its last watcher or listener went, so one that comes back in the same
// turn keeps it. Without it a provider lives as long as the container.
// `provider.select(f)` watches or listens to f(value) only; `provider.notifier()` gives the
// notifier object of a notifier provider.
//
// USING THEM
//   Ref (given to builds): watch (depend: rebuilt when the value changes), read (once), listen
//   ((previous, next), for as long as this build lasts), invalidate, invalidateSelf, onDispose,
//   watchFuture (await an asynchronous provider's value), mounted().
//   ProviderContainer: read, listen (returns an rt::Subscription), invalidate (a provider or a
//   whole family), refresh (rebuild now; a Task of the new value for asynchronous providers),
//   readFuture, exists, dispose. Overrides are given at construction:
//       rt::ProviderContainer container{{rt::overrideWithValue(appConfigProvider, config),
//                                        rt::overrideWith(pickerProvider, fakePicker)}};
//   ProviderWatcher (provider_watcher.h): how a screen's state object watches providers.
//
// TIMING RULES (everything runs on the UI thread)
// - A change of a provider's value, or an invalidate, marks its dependents stale at once.
// - A stale provider that something observes (a listener, a watcher or a dependent) is rebuilt
//   before the event loop's next turn, in dependency order and once per batch of changes; one
//   that nothing observes is rebuilt when next read. Reads always see current values.
// - Dependents and listeners hear of a new value only when it differs from the old one:
//   operator== where the type defines it, identity for std::shared_ptr objects, always for a
//   type without ==.
// - The old value's dispose callbacks (ref.onDispose) run once its replacement is built, or when
//   the provider is released, dependents first; a superseded build's Ref is no longer mounted().
// - An asynchronous provider that rebuilds shows loading with its previous value or error
//   (AsyncValue::isRefreshing; isReloading when a watched provider caused it). A build that
//   completes after it was superseded is dropped silently. An async build checks
//   ref.mounted() after each co_await; watch is allowed after a co_await while it is mounted.
// - Failures: RetryPolicy::noAutomaticRetry. A synchronous provider's failure is rethrown to its
//   readers; an asynchronous one's is its AsyncValue error. Either stays until the provider is
//   invalidated or something it watches changes.
// - Listener callbacks that throw are logged and do not disturb the others. A change made while
//   listeners are being told of another is told once they all have heard of that one, so each
//   listener hears every change in order; reads see the newest value at once.

#include "runtime/async_value.h"
#include "runtime/provider_container.h"
#include "runtime/provider_kinds.h"
#include "runtime/provider_notifier.h"
#include "runtime/provider_watcher.h"
