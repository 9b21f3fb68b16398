#pragma once

// A voice sheet's surroundings for tests: a recorder on the voice channel that answers as told
// (or holds an answer until the test gives it), a container whose current session the test
// sets, a clock that moves only when told, and a lifecycle of its own.

#include "core/platform/voice_clip.h"
#include "runtime/method_channel.h"
#include "runtime/provider.h"
#include "runtime/shared.h"
#include "shared/widgets/sheets/voice_capture_sheet_state.h"
#include "support/provider_test_support.h"
#include "support/signed_in_client.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace vudar::testing {

inline const rt::NotifierProvider<Input<AuthSessionPtr>> currentSessionProvider{
    [] { return std::make_shared<Input<AuthSessionPtr>>(nullptr); }};

class FakeRecorder {
public:
    struct Call {
        QString method;
        QVariant arguments;
    };

    FakeRecorder()
    {
        rt::ChannelRegistry::instance().setHandler(widgets::VoiceCaptureSheetState::channelName,
                                                   [this](QString method, QVariant arguments) {
                                                       return handle(this, std::move(method), std::move(arguments));
                                                   });
    }
    ~FakeRecorder() { rt::ChannelRegistry::instance().removeHandler(widgets::VoiceCaptureSheetState::channelName); }
    FakeRecorder(const FakeRecorder &) = delete;
    FakeRecorder &operator=(const FakeRecorder &) = delete;

    // What a method answers from now on.
    void answer(const QString &method, QVariant value) { m_answers.insert(method, std::move(value)); }
    // The method fails with a platform error of that code (and a message no user may see); an
    // empty code ends that.
    void fail(const QString &method, const QString &code)
    {
        if (code.isEmpty())
            m_failures.remove(method);
        else
            m_failures.insert(method, code);
    }
    // The method has no native side.
    void remove(const QString &method) { m_missing.insert(method, true); }
    // The next calls of the method wait until release().
    void hold(const QString &method) { m_held.insert(method, rt::Completer<QVariant>()); }
    void release(const QString &method, QVariant value)
    {
        const rt::Completer<QVariant> completer = m_held.take(method);
        completer.complete(std::move(value));
    }

    QStringList methods() const
    {
        QStringList list;
        for (const Call &c : m_calls)
            list << c.method;
        return list;
    }
    const QList<Call> &calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

private:
    static QCoro::Task<QVariant> handle(FakeRecorder *self, QString method, QVariant arguments)
    {
        self->m_calls.append({method, arguments});
        if (self->m_held.contains(method)) {
            const rt::Shared<QVariant> pending = self->m_held.value(method).shared();
            QVariant value = co_await pending;
            co_return value;
        }
        if (self->m_missing.contains(method))
            throw rt::MissingPluginException();
        if (self->m_failures.contains(method))
            throw rt::PlatformException(self->m_failures.value(method), QStringLiteral("native recorder exploded"));
        QVariant value = self->m_answers.value(method);
        co_return value;
    }

    QList<Call> m_calls;
    QHash<QString, QVariant> m_answers;
    QHash<QString, QString> m_failures;
    QHash<QString, bool> m_missing;
    QHash<QString, rt::Completer<QVariant>> m_held;
};

struct VoiceSheetFixture {
    QTemporaryDir temp;
    rt::ProviderContainer container;
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    rt::AppLifecycle lifecycle;
    FakeRecorder recorder;
    AuthSessionPtr session = testing::SignedInClient::makeSession(QStringLiteral("42"));

    VoiceSheetFixture()
        : container(makeTestContainer({rt::overrideWithValue(voiceTemporaryDirectoryProvider, temporaryDirectory())}))
    {
        setCurrentSession(session);
        recorder.answer(QStringLiteral("start"), true);
        recorder.answer(QStringLiteral("preview"), true);
        recorder.answer(QStringLiteral("finish"), recording(4200));
    }

    VoiceClip::TemporaryDirectory temporaryDirectory() const
    {
        const QString path = temp.path();
        return [path] { return path; };
    }

    void setCurrentSession(AuthSessionPtr current) { container.read(currentSessionProvider.notifier())->set(std::move(current)); }

    widgets::VoiceCaptureRequest request()
    {
        widgets::VoiceCaptureRequest r;
        r.session = session;
        r.container = &container;
        r.currentSession = [](rt::ProviderWatcher &w) { return w.watch(currentSessionProvider); };
        r.clock = clock;
        r.lifecycle = &lifecycle;
        return r;
    }

    // A recording the way the recorder leaves it in the recordings folder, and its "finish" answer.
    QVariantMap recording(qint64 durationMs, const QString &name = QStringLiteral("zoz-voice-test.m4a"),
                          QByteArray bytes = QByteArray(2048, 'a'))
    {
        const QString folder = temp.filePath(VoiceClip::folderName);
        QDir().mkpath(folder);
        const QString path = folder + u'/' + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return {{QStringLiteral("path"), path},
                {QStringLiteral("duration_ms"), durationMs},
                {QStringLiteral("bytes"), qint64(bytes.size())},
                {QStringLiteral("mime_type"), VoiceClip::mimeType}};
    }
    QString recordingPath(const QString &name = QStringLiteral("zoz-voice-test.m4a")) const
    {
        return temp.filePath(VoiceClip::folderName) + u'/' + name;
    }
};

} // namespace vudar::testing
