#pragma once

// Plain, future and stream providers, families, select and overrides. Include
// "runtime/provider.h", which explains the rules.

#include "runtime/provider_container.h"

#include <functional>
#include <type_traits>

namespace vudar::rt {

template <typename T>
class StreamSink;

namespace detail {

// Common part of every listenable that has its own state.
template <typename Self, typename Kind>
class SourceMixin {
public:
    // Watch or listen to part of the value only.
    template <typename F>
    auto select(F pick) const
    {
        return Selected<Self, F>(static_cast<const Self &>(*this), std::move(pick));
    }
    // The notifier object, for calling its methods.
    auto notifier() const requires Kind::isNotifier
    {
        return NotifierHandle<Self>(static_cast<const Self &>(*this));
    }
};

template <typename Kind>
class RootProvider : public ProviderOrigin, public SourceMixin<RootProvider<Kind>, Kind> {
public:
    using ProviderKind = Kind;
    using State = typename Kind::State;
    using Element = typename Kind::Element;
    using Build = typename Kind::Build;
    using Notifier = typename Kind::Notifier;

    explicit RootProvider(Build build) : m_build(std::move(build)) {}
    RootProvider(RootProvider &&) = default;

    ProviderId providerId() const { return ProviderId{this, nullptr}; }
    std::shared_ptr<Element> createElement(ProviderContainer &container) const
    {
        const Build *build = &m_build;
        if (const auto *o = ContainerAccess::findOverride(container, this))
            build = static_cast<const Build *>(o->get());
        return std::make_shared<Element>(container, providerId(), m_autoDispose, *build);
    }

protected:
    Build m_build;
};

template <typename Kind, typename Key>
class ProviderFamily;

template <typename Kind, typename Key>
class FamilyMember : public SourceMixin<FamilyMember<Kind, Key>, Kind> {
public:
    using ProviderKind = Kind;
    using State = typename Kind::State;
    using Element = typename Kind::Element;
    using Notifier = typename Kind::Notifier;

    FamilyMember(const ProviderFamily<Kind, Key> *family, Key key)
        : m_family(family), m_key(std::make_shared<const KeyHolder<Key>>(std::move(key))) {}

    const Key &key() const { return m_key->key; }
    ProviderId providerId() const { return ProviderId{m_family, m_key}; }
    std::shared_ptr<Element> createElement(ProviderContainer &container) const
    {
        using FamilyBuild = typename Kind::template FamilyBuild<Key>;
        const FamilyBuild *build = &m_family->build();
        if (const auto *o = ContainerAccess::findOverride(container, m_family))
            build = static_cast<const FamilyBuild *>(o->get());
        // The family's build (a global, or an override the container owns) outlives the element.
        return std::make_shared<Element>(container, providerId(), m_family->isAutoDispose(),
                                         Kind::template bind<Key>(build, key()));
    }

private:
    const ProviderFamily<Kind, Key> *m_family;
    std::shared_ptr<const KeyHolder<Key>> m_key;
};

// One provider per key; keys compare by value (operator== and qHash or std::hash).
template <typename Kind, typename Key>
class ProviderFamily : public ProviderOrigin {
    static_assert(FamilyKey<Key>, "a family key needs operator== and qHash or std::hash");

public:
    static constexpr bool isFamily = true;
    using ProviderKind = Kind;
    using FamilyBuild = typename Kind::template FamilyBuild<Key>;

    explicit ProviderFamily(FamilyBuild build) : m_build(std::move(build)) {}
    ProviderFamily(ProviderFamily &&) = default;

    FamilyMember<Kind, Key> operator()(Key key) const { return FamilyMember<Kind, Key>(this, std::move(key)); }
    // Members are released at the end of the turn in which nothing watches or listens to them.
    ProviderFamily autoDispose() &&
    {
        m_autoDispose = true;
        return std::move(*this);
    }
    const FamilyBuild &build() const { return m_build; }

private:
    FamilyBuild m_build;
};

// --- Elements --------------------------------------------------------------------------------

template <typename T>
class ValueElement final : public StateElement<T> {
public:
    using Build = std::function<T(Ref &)>;
    ValueElement(ProviderContainer &container, ProviderId id, bool autoDispose, Build build)
        : StateElement<T>(container, std::move(id), autoDispose), m_build(std::move(build)) {}

protected:
    void performBuild(const std::shared_ptr<BuildScope> &scope, BuildCause) override
    {
        Ref ref(scope);
        try {
            this->setState(m_build(ref));
        } catch (...) {
            this->setError(std::current_exception());
        }
    }

private:
    Build m_build;
};

template <typename T>
class FutureElement final : public AsyncElement<T> {
public:
    using Build = std::function<QCoro::Task<T>(Ref &)>;
    FutureElement(ProviderContainer &container, ProviderId id, bool autoDispose, Build build)
        : AsyncElement<T>(container, std::move(id), autoDispose), m_build(std::move(build)) {}

protected:
    void performBuild(const std::shared_ptr<BuildScope> &scope, BuildCause cause) override
    {
        this->startLoading(cause);
        // Lives until the task finishes, so a build may hold `Ref &` across co_await.
        auto ref = std::make_shared<Ref>(scope);
        QCoro::Task<T> task;
        try {
            task = m_build(*ref);
        } catch (...) {
            this->finish(*scope, AsyncValue<T>::error(std::current_exception()));
            return;
        }
        this->runTask(scope, std::move(ref), std::move(task));
    }

private:
    Build m_build;
};

template <typename T>
class StreamElement final : public AsyncElement<T> {
public:
    using Build = std::function<void(Ref &, StreamSink<T>)>;
    StreamElement(ProviderContainer &container, ProviderId id, bool autoDispose, Build build)
        : AsyncElement<T>(container, std::move(id), autoDispose), m_build(std::move(build)) {}

protected:
    void performBuild(const std::shared_ptr<BuildScope> &scope, BuildCause cause) override;

private:
    Build m_build;
};

template <typename T>
QCoro::Task<T> readyTask(T value)
{
    co_return value;
}

// --- Kinds -----------------------------------------------------------------------------------

struct NoNotifier;

template <typename T>
struct ValueKind {
    static constexpr bool isNotifier = false;
    using State = T;
    using Element = ValueElement<T>;
    using Notifier = NoNotifier;
    using Build = std::function<T(Ref &)>;
    template <typename Key>
    using FamilyBuild = std::function<T(Ref &, Key)>;
    template <typename Key>
    static Build bind(const FamilyBuild<Key> *build, Key key)
    {
        return [build, key = std::move(key)](Ref &ref) { return (*build)(ref, key); };
    }
    static Build fromValue(T value)
    {
        return [value = std::move(value)](Ref &) { return value; };
    }
};

template <typename T>
struct FutureKind {
    static constexpr bool isNotifier = false;
    using State = AsyncValue<T>;
    using Element = FutureElement<T>;
    using Notifier = NoNotifier;
    using Build = std::function<QCoro::Task<T>(Ref &)>;
    template <typename Key>
    using FamilyBuild = std::function<QCoro::Task<T>(Ref &, Key)>;
    template <typename Key>
    static Build bind(const FamilyBuild<Key> *build, Key key)
    {
        return [build, key = std::move(key)](Ref &ref) { return (*build)(ref, key); };
    }
    static Build fromValue(T value)
    {
        return [value = std::move(value)](Ref &) { return readyTask<T>(value); };
    }
};

template <typename T>
struct StreamKind {
    static constexpr bool isNotifier = false;
    using State = AsyncValue<T>;
    using Element = StreamElement<T>;
    using Notifier = NoNotifier;
    using Build = std::function<void(Ref &, StreamSink<T>)>;
    template <typename Key>
    using FamilyBuild = std::function<void(Ref &, Key, StreamSink<T>)>;
    template <typename Key>
    static Build bind(const FamilyBuild<Key> *build, Key key)
    {
        return [build, key = std::move(key)](Ref &ref, StreamSink<T> sink) { (*build)(ref, key, std::move(sink)); };
    }
    static Build fromValue(T value);
};

} // namespace detail

// --- Public kinds ----------------------------------------------------------------------------

// A value built synchronously: `T build(Ref &)`.
template <typename T>
class Provider : public detail::RootProvider<detail::ValueKind<T>> {
    using Base = detail::RootProvider<detail::ValueKind<T>>;

public:
    Provider(typename Base::Build build) : Base(std::move(build)) {}
    Provider autoDispose() &&
    {
        this->m_autoDispose = true;
        return std::move(*this);
    }
    // `T build(Ref &, Key)`.
    template <typename Key>
    static auto family(typename detail::ValueKind<T>::template FamilyBuild<Key> build)
    {
        return detail::ProviderFamily<detail::ValueKind<T>, Key>(std::move(build));
    }
};

// A value built by a coroutine: `QCoro::Task<T> build(Ref &)`, state AsyncValue<T>.
template <typename T>
class FutureProvider : public detail::RootProvider<detail::FutureKind<T>> {
    using Base = detail::RootProvider<detail::FutureKind<T>>;

public:
    FutureProvider(typename Base::Build build) : Base(std::move(build)) {}
    FutureProvider autoDispose() &&
    {
        this->m_autoDispose = true;
        return std::move(*this);
    }
    // `QCoro::Task<T> build(Ref &, Key)`; take Key by value.
    template <typename Key>
    static auto family(typename detail::FutureKind<T>::template FamilyBuild<Key> build)
    {
        return detail::ProviderFamily<detail::FutureKind<T>, Key>(std::move(build));
    }
};

// Values pushed by the build's source: `void build(Ref &, StreamSink<T>)`, state AsyncValue<T>
// (loading until the first value).
template <typename T>
class StreamProvider : public detail::RootProvider<detail::StreamKind<T>> {
    using Base = detail::RootProvider<detail::StreamKind<T>>;

public:
    StreamProvider(typename Base::Build build) : Base(std::move(build)) {}
    StreamProvider autoDispose() &&
    {
        this->m_autoDispose = true;
        return std::move(*this);
    }
    // `void build(Ref &, Key, StreamSink<T>)`.
    template <typename Key>
    static auto family(typename detail::StreamKind<T>::template FamilyBuild<Key> build)
    {
        return detail::ProviderFamily<detail::StreamKind<T>, Key>(std::move(build));
    }
};

// Where a stream provider's build delivers its values. Cheap to copy; once the build is
// superseded or the provider released, whatever it is given is ignored.
template <typename T>
class StreamSink {
public:
    StreamSink(std::weak_ptr<detail::AsyncElement<T>> element, std::weak_ptr<detail::BuildScope> scope)
        : m_element(std::move(element)), m_scope(std::move(scope)) {}

    void add(T value) const { deliver(AsyncValue<T>::data(std::move(value))); }
    // An error state that keeps the previous value.
    void addError(std::exception_ptr error) const { deliver(AsyncValue<T>::error(std::move(error))); }
    // Forwards every value of `stream` for as long as this build lasts.
    void follow(Broadcast<T> &stream) const
    {
        auto scope = m_scope.lock();
        if (!scope || !scope->isActive())
            return;
        scope->hold(stream.listen([sink = *this](const T &value) { sink.add(value); }));
    }
    bool active() const
    {
        auto scope = m_scope.lock();
        return scope && scope->isActive();
    }

private:
    void deliver(AsyncValue<T> value) const
    {
        auto element = m_element.lock();
        auto scope = m_scope.lock();
        if (element && scope)
            element->finish(*scope, std::move(value), false);
    }

    std::weak_ptr<detail::AsyncElement<T>> m_element;
    std::weak_ptr<detail::BuildScope> m_scope;
};

namespace detail {

template <typename T>
void StreamElement<T>::performBuild(const std::shared_ptr<BuildScope> &scope, BuildCause cause)
{
    this->startLoading(cause);
    Ref ref(scope);
    auto self = std::static_pointer_cast<AsyncElement<T>>(this->shared_from_this());
    try {
        m_build(ref, StreamSink<T>(self, scope));
    } catch (...) {
        this->finish(*scope, AsyncValue<T>::error(std::current_exception()));
    }
}

template <typename T>
typename StreamKind<T>::Build StreamKind<T>::fromValue(T value)
{
    return [value = std::move(value)](Ref &, StreamSink<T> sink) { sink.add(value); };
}

} // namespace detail

// --- Overrides -------------------------------------------------------------------------------

// The provider builds with `build` instead (same signature as its own build; for a notifier
// provider, a factory of the notifier, typically a test double).
template <typename P>
ProviderOverride overrideWith(const P &provider, typename P::Build build) requires(!detail::FamilyListenable<P>)
{
    return ProviderOverride(&provider, std::make_shared<const typename P::Build>(std::move(build)));
}

// Every member of the family builds with `build` instead.
template <typename Kind, typename Key>
ProviderOverride overrideWith(const detail::ProviderFamily<Kind, Key> &family,
                              typename detail::ProviderFamily<Kind, Key>::FamilyBuild build)
{
    using FamilyBuild = typename detail::ProviderFamily<Kind, Key>::FamilyBuild;
    return ProviderOverride(&family, std::make_shared<const FamilyBuild>(std::move(build)));
}

// The provider holds `value` (a future or stream provider: as data at once).
template <typename P, typename V>
ProviderOverride overrideWithValue(const P &provider, V value)
    requires(!detail::FamilyListenable<P> && !P::ProviderKind::isNotifier)
{
    using Kind = typename P::ProviderKind;
    using Value = typename detail::IsAsyncValue<typename Kind::State>::Value;
    return overrideWith(provider, Kind::fromValue(Value(std::move(value))));
}

} // namespace vudar::rt
