#pragma once

// What the container and the provider kinds both speak of: the listenables (a provider, a family
// member, a select of one, a notifier's handle) and the concepts that tell them apart. Include
// "runtime/provider.h", which explains the rules.

#include "runtime/provider_element.h"

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace vudar::rt {

namespace detail {

template <typename S>
struct IsAsyncValue : std::false_type {
    using Value = S;
};
template <typename T>
struct IsAsyncValue<AsyncValue<T>> : std::true_type {
    using Value = T;
};

// What can be read, watched or listened to. A source is a provider or a family member; a
// derived listenable (select, notifier handle) reads through a source.
template <typename L>
concept SourceListenable = requires(const L &l, ProviderContainer &c) {
    typename L::State;
    typename L::Element;
    { l.providerId() } -> std::same_as<ProviderId>;
    l.createElement(c);
};
template <typename L>
concept DerivedListenable = requires(const L &l) {
    typename L::State;
    l.source();
    requires L::isDerived;
};
template <typename L>
concept SelectedListenable = DerivedListenable<L> && L::isSelected
    && requires(const L &l, const typename L::SourceState &state) {
           l.pick(state);
           l.picker();
       };
template <typename L>
concept NotifierHandleListenable = DerivedListenable<L> && !L::isSelected;
template <typename L>
concept FamilyListenable = requires { requires L::isFamily; };

template <typename L>
const auto &sourceOf(const L &l)
{
    if constexpr (DerivedListenable<L>)
        return l.source();
    else
        return l;
}
template <typename L>
using SourceOf = std::remove_cvref_t<decltype(sourceOf(std::declval<const L &>()))>;

// Holds a listenable inside a select or notifier handle: globals by address, family members
// (cheap values) by copy.
template <typename Source>
using StoredSource = std::conditional_t<std::is_copy_constructible_v<Source>, Source, const Source *>;

template <typename Source>
const Source &deref(const StoredSource<Source> &stored)
{
    if constexpr (std::is_pointer_v<StoredSource<Source>>)
        return *stored;
    else
        return stored;
}

template <typename Source>
StoredSource<Source> store(const Source &source)
{
    if constexpr (std::is_pointer_v<StoredSource<Source>>)
        return &source;
    else
        return source;
}

// One field (or any function) of a provider's value; dependents and listeners only hear of a
// change of that part.
template <typename Source, typename F>
class Selected {
public:
    static constexpr bool isDerived = true;
    static constexpr bool isSelected = true;
    using SourceState = typename Source::State;
    using State = std::remove_cvref_t<std::invoke_result_t<const F &, const SourceState &>>;

    Selected(const Source &source, F pick) : m_source(store(source)), m_pick(std::move(pick)) {}

    const Source &source() const { return deref<Source>(m_source); }
    State pick(const SourceState &state) const { return std::invoke(m_pick, state); }
    auto picker() const
    {
        return [pick = m_pick](const SourceState &state) -> State { return std::invoke(pick, state); };
    }
    template <typename E>
    State get(E &element) const
    {
        return pick(element.stateOrThrow());
    }

private:
    StoredSource<Source> m_source;
    F m_pick;
};

// The notifier object of a notifier provider (stable for the provider's life).
template <typename Source>
class NotifierHandle {
public:
    static constexpr bool isDerived = true;
    static constexpr bool isSelected = false;
    using State = std::shared_ptr<typename Source::Notifier>;

    explicit NotifierHandle(const Source &source) : m_source(store(source)) {}
    const Source &source() const { return deref<Source>(m_source); }
    template <typename E>
    State get(E &element) const
    {
        return element.notifier();
    }

private:
    StoredSource<Source> m_source;
};

} // namespace detail

} // namespace vudar::rt
