#pragma once

#include "runtime/broadcast.h"
#include "runtime/provider.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// The deep-link source: the link the program was started with and the links that later starts of
// the program hand to this one. Only links that the application acts on get through: the browser
// sign-in's return ("zovirileads://auth…") and links that name a push target. Everything else is
// dropped here, before any screen sees it. UI thread only.
//
//   auto links = container.read(appLinksProvider);
//   if (auto first = links->takeInitialPushLink()) handle(*first);
//   m_linkSubscription = links->listen([this](const QUrl &link) { handle(link); });
class AppLinks {
public:
    // The longest link, in bytes of its encoded form, that the application takes.
    static constexpr qsizetype kMaxLinkBytes = 8192;

    AppLinks() = default;
    AppLinks(const AppLinks &) = delete;
    AppLinks &operator=(const AppLinks &) = delete;

    // The link the program was started with, when it was one the application acts on. The same
    // every time it is asked.
    std::optional<QUrl> initialLink() const { return m_initial; }
    // The same link for the one handler it is for, once per process: the sign-in return for the
    // first sign-in screen, a push link for the first shell. A push link that started the program
    // signed out thus waits for the shell after the first sign-in, and a later sign-in screen or
    // shell never completes or routes it again.
    std::optional<QUrl> takeInitialSignInLink() { return takeInitial(true); }
    std::optional<QUrl> takeInitialPushLink() { return takeInitial(false); }
    // Every later link, in arrival order, to each listener registered when it arrives (a link that
    // comes while nobody listens is not kept).
    [[nodiscard]] rt::Subscription listen(std::function<void(const QUrl &link)> onLink);

    // The platform side. The initial link is set once, before the application starts; false (and
    // nothing changes) for a link the application does not act on or a second call.
    bool setInitialLink(const QUrl &link);
    // A link that a later start handed over; false when it was dropped.
    bool deliver(const QUrl &link);

    // Whether the application acts on this link.
    static bool accepts(const QUrl &link);
    // The browser sign-in's return link.
    static bool isSignInReturn(const QUrl &link);

    // The process's source: the one the app-links plugin registered and feeds; without the plugin,
    // a source that never has a link.
    static void setPlatform(std::shared_ptr<AppLinks> source);
    static std::shared_ptr<AppLinks> platform();

private:
    std::optional<QUrl> takeInitial(bool signIn);

    std::optional<QUrl> m_initial;
    bool m_initialSet = false;
    bool m_initialTaken = false;
    rt::Broadcast<QUrl> m_links;
};

// The process's deep-link source; tests override it with one they feed themselves.
inline const rt::Provider<std::shared_ptr<AppLinks>> appLinksProvider{[](rt::Ref &) { return AppLinks::platform(); }};

} // namespace vudar
