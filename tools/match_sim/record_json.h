#pragma once
// JSON text of the engine's records with their wire keys (camelCase; the
// evaluation record keeps its snake_case keys). Standard library only, so
// the command-line tools need nothing beyond the engine.
#include <string>
#include <string_view>
#include <vector>

#include "game_types.h"

namespace record_json {

std::string quote(std::string_view text);

std::string to_json(const Tile& t);
std::string to_json(const Meld& m);
std::string to_json(const ScoreLineItem& li);
std::string to_json(const WinResult& r);
std::string to_json(const TenpaiWait& w);
std::string to_json(const HandEvaluation& ev);
std::string to_json(const GameEvent& e);
std::string to_json(const ChiOption& c);
std::string to_json(const AvailableActions& a);
std::string to_json(const SeatView& s);
std::string to_json(const FinalHand& f);
std::string to_json(const RulesConfig& r);
std::string to_json(const PlayerView& v);
std::string to_json(const LastDiscard& d);
inline std::string to_json(int v) { return std::to_string(v); }
inline std::string to_json(const std::string& s) { return quote(s); }

template <class T>
std::string to_json(const std::vector<T>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += ',';
        out += to_json(list[i]);
    }
    out += ']';
    return out;
}

// Builds one object, keys in the order they are added.
class Object {
public:
    Object& raw(std::string_view key, std::string_view json);
    Object& str(std::string_view key, std::string_view value) { return raw(key, quote(value)); }
    Object& num(std::string_view key, long long value) { return raw(key, std::to_string(value)); }
    Object& real(std::string_view key, double value);
    Object& boolean(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    Object& null(std::string_view key) { return raw(key, "null"); }
    template <class T>
    Object& add(std::string_view key, const T& value) { return raw(key, to_json(value)); }
    std::string done() const { return _text + '}'; }

private:
    std::string _text = "{";
};

}  // namespace record_json
