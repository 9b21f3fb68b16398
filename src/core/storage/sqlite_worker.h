#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace vudar {

// A thread of its own with a first-in first-out queue of jobs, for the blocking SQLite calls.
//
//   auto call = worker.call([connection] { return readRows(*connection); });
//   auto rows = co_await call;
//
// call() runs the function on the worker thread and resumes the awaiting coroutine on the
// thread that created the worker (the UI thread) with the function's value or its exception.
// Jobs run one at a time in the order they were queued, so a job never interleaves with another.
//
// Most statements take a few microseconds, far less than waking a sleeping thread, so both sides
// wait briefly before they sleep: the caller spins for up to spinLimit and, when the job is done
// by then, carries on without suspending; the worker spins as long for the next job before it
// blocks. A longer job resumes its caller through one queued invocation on the creating thread,
// from a later turn of its event loop. That resume costs tens of microseconds, more on a loaded
// machine, so the spin lasts about as long: a read of a page of rows, which takes about as much,
// then comes back in the same turn, and a longer job costs its caller at most twice the wait.
//
// The thread starts with the first job: a worker that is never given one (a principal's database
// that was never opened) costs no thread to start and none to join.
//
// Whoever awaits must keep the worker alive until it resumes. The destructor runs the jobs still
// queued, then stops and joins the thread; it must run on the creating thread, and so must
// call() and post() until the first job has been queued.
class SqliteWorker {
    enum class Phase { running, suspended, done };

public:
    explicit SqliteWorker(const QString &name = QStringLiteral("sqlite"));
    SqliteWorker(const SqliteWorker &) = delete;
    SqliteWorker &operator=(const SqliteWorker &) = delete;
    ~SqliteWorker();

    struct Job {
        virtual ~Job() = default;
        virtual void run() noexcept = 0;
    };

    // The awaiter of call(). Its state lives apart from it, shared by its copies: GCC copies an
    // awaiter named in a co_await, and temporaries inside a co_await operand are not safe with
    // it either, so callers build the call in a statement of its own and then await it.
    template <typename F>
    class [[nodiscard]] Call {
    public:
        using Result = std::invoke_result_t<F &>;

        Call(SqliteWorker *worker, F function, bool spin)
            : m_state(std::make_shared<State>(worker, std::move(function))), m_spin(spin) {}

        bool await_ready() const noexcept { return false; }
        // False (resume at once) when the job finished within the spin.
        bool await_suspend(std::coroutine_handle<> awaiting) {
            State &state = *m_state;
            state.awaiting = awaiting;
            state.worker->enqueue(m_state);
            if (m_spin && spinUntil([&state] { return state.phase.load(std::memory_order_acquire) == Phase::done; }))
                return false;
            Phase expected = Phase::running;
            // Fails only when the job finished meanwhile.
            return state.phase.compare_exchange_strong(expected, Phase::suspended, std::memory_order_acq_rel);
        }
        Result await_resume() {
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<Result>)
                return std::move(*m_state->result);
        }

    private:
        struct State final : Job {
            State(SqliteWorker *w, F f) : worker(w), function(std::move(f)) {}
            void run() noexcept override {
                try {
                    if constexpr (std::is_void_v<Result>)
                        function();
                    else
                        result.emplace(function());
                } catch (...) {
                    error = std::current_exception();
                }
                // A caller that is still spinning takes the result itself.
                if (phase.exchange(Phase::done, std::memory_order_acq_rel) == Phase::suspended)
                    QMetaObject::invokeMethod(worker->m_receiver.get(), [awaiting = awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
            }
            SqliteWorker *worker;
            F function;
            std::coroutine_handle<> awaiting;
            std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
            std::exception_ptr error;
            std::atomic<Phase> phase{Phase::running};
        };
        std::shared_ptr<State> m_state;
        bool m_spin;
    };

    // Awaitable: runs `function` (no arguments) on the worker, resumes on the creating thread.
    // Without `spin` the caller does not wait awake for the job: for a job that runs beside work
    // of the caller's own.
    template <typename F>
    Call<F> call(F function, bool spin = true) {
        return Call<F>(this, std::move(function), spin);
    }

    // Fire and forget: runs `function` on the worker; nothing comes back.
    template <typename F>
    void post(F function) {
        struct Posted final : Job {
            explicit Posted(F f) : function(std::move(f)) {}
            void run() noexcept override {
                try {
                    function();
                } catch (...) {
                }
            }
            F function;
        };
        enqueue(std::make_shared<Posted>(std::move(function)));
    }

    // True on the worker's own thread.
    bool isWorkerThread() const;

    // How long either side waits, awake, for the other.
    static constexpr std::chrono::microseconds spinLimit{100};

private:
    // Polls `ready` until it holds (true) or spinLimit has passed (false).
    template <typename Ready>
    static bool spinUntil(Ready ready) {
        if (ready())
            return true;
        const auto deadline = std::chrono::steady_clock::now() + spinLimit;
        do {
            for (int i = 0; i < 64; ++i) {
                if (ready())
                    return true;
                relax();
            }
        } while (std::chrono::steady_clock::now() < deadline);
        return ready();
    }
    static void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    void enqueue(std::shared_ptr<Job> job);
    void loop();

    std::unique_ptr<QObject> m_receiver;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_jobs;
    // Jobs queued and not yet taken, readable without the lock.
    // Signed: a job taken before it is counted briefly leaves it at -1.
    std::atomic<std::ptrdiff_t> m_queued{0};
    std::atomic<bool> m_stopping{false};
    QString m_name;
    std::unique_ptr<QThread> m_thread;
};

} // namespace vudar
