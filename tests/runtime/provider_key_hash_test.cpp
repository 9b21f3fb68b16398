// Family keys hash the same way in every file. This file declares a qHash of the project's own
// namespace before the provider headers, as many of the application's files do through their
// model headers: Qt's overloads for built-in keys must still be the ones used, or a member
// looked up here would be another provider than the same member looked up elsewhere.

#include <QHash>

#include <cstddef>

namespace vudar {
struct LocalKey {
    int id = 0;
    friend bool operator==(const LocalKey &, const LocalKey &) = default;
};
inline std::size_t qHash(const LocalKey &key, std::size_t seed = 0)
{
    return ::qHash(key.id, seed);
}
} // namespace vudar

#include "runtime/provider.h"

#include <QTest>

namespace rt = vudar::rt;

class ProviderKeyHashTest : public QObject {
    Q_OBJECT

private slots:
    void builtInKeysHashWithQtsOverloads_data()
    {
        QTest::addColumn<qint64>("key");
        QTest::newRow("small") << qint64(14);
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-3);
        QTest::newRow("wide") << (qint64(1) << 40);
    }
    void builtInKeysHashWithQtsOverloads()
    {
        QFETCH(qint64, key);
        const int narrow = int(key);
        QCOMPARE(rt::detail::hashKey(narrow), ::qHash(narrow, std::size_t(0)));
        QCOMPARE(rt::detail::hashKey(key), ::qHash(key, std::size_t(0)));
        QCOMPARE(rt::detail::hashKey(uint(narrow)), ::qHash(uint(narrow), std::size_t(0)));
        QCOMPARE(rt::detail::hashKey(narrow != 0), ::qHash(narrow != 0, std::size_t(0)));
    }

    // The key type's own qHash, found next to it, is still the one used.
    void aKeysOwnQHashIsUsed()
    {
        QCOMPARE(rt::detail::hashKey(vudar::LocalKey{5}), vudar::qHash(vudar::LocalKey{5}, 0));
    }
};

QTEST_GUILESS_MAIN(ProviderKeyHashTest)
#include "provider_key_hash_test.moc"
