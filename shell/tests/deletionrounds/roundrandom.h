#pragma once
// The chance of the deletion rounds: every draw a round makes (its set-up, its tree, the
// lines it selects, its answers and its changes) comes from a stream seeded by the
// round's seed, so that the same seed makes the same round.

#include <QByteArray>
#include <QtGlobal>

#include <iterator>
#include <random>

namespace zv::test::rounds
{

class Random
{
public:
    explicit Random(quint64 seed)
        : m_engine(mixed(seed))
    {
    }
    int below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_engine); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine) < p; }
    template <typename C>
    const auto &pick(const C &items)
    {
        return items[std::size_t(below(int(std::size(items))))];
    }
    QByteArray bytes(int n)
    {
        QByteArray out(n, 0);
        for (char &c : out)
            c = char(m_engine() & 0xff);
        return out;
    }

private:
    // Neighbouring seeds start far apart.
    static quint64 mixed(quint64 x)
    {
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }
    std::mt19937_64 m_engine;
};

} // namespace zv::test::rounds
