#pragma once
#include <QHash>
#include <QString>

#include <algorithm>
#include <cmath>

// A bucket of tokens that refills at a steady rate up to a burst: each
// request takes one, and one that finds the bucket empty is refused.
struct TokenBucket {
    double tokens = -1; // -1 = not used yet (full)
    qint64 last_ms = 0;

    // Takes a token; false when none is left. *retry_after_s, when given,
    // is set to the whole seconds until the next token.
    bool take(qint64 now_ms, double per_second, int burst, int *retry_after_s = nullptr)
    {
        if (tokens < 0) {
            tokens = burst;
            last_ms = now_ms;
        }
        tokens = std::min<double>(burst, tokens + (now_ms - last_ms) / 1000.0 * per_second);
        last_ms = now_ms;
        if (tokens >= 1) {
            tokens -= 1;
            return true;
        }
        if (retry_after_s)
            *retry_after_s = std::max(1, int(std::ceil((1 - tokens) / per_second)));
        return false;
    }
    // Full again by now: nothing to remember.
    bool full(qint64 now_ms, double per_second, int burst) const
    {
        return tokens < 0 || tokens + (now_ms - last_ms) / 1000.0 * per_second >= burst;
    }
};

// Rate and burst of one kind of request.
struct RateLimit {
    double per_second = 1;
    int burst = 5;
};

// One bucket per key (an address, a user name). Keys whose bucket is full
// again are forgotten now and then, so the table stays small.
class KeyedRateLimiter {
public:
    explicit KeyedRateLimiter(RateLimit limit = {}) : _limit(limit) {}
    void set_limit(RateLimit limit) { _limit = limit; }

    bool take(const QString &key, qint64 now_ms, int *retry_after_s)
    {
        if (++_since_prune >= 1024) {
            _since_prune = 0;
            for (auto it = _buckets.begin(); it != _buckets.end();)
                it = it->full(now_ms, _limit.per_second, _limit.burst) ? _buckets.erase(it) : std::next(it);
        }
        return _buckets[key].take(now_ms, _limit.per_second, _limit.burst, retry_after_s);
    }

private:
    RateLimit _limit;
    QHash<QString, TokenBucket> _buckets;
    int _since_prune = 0;
};
