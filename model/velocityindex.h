// While a TQVVelocityIndexScope lives, TQVPiece::GetVelocityAt finds the
// dynamics of the columns before a note through an index of the score's
// column layouts, made when the scope starts, instead of walking back column
// by column (which costs a note of a part without dynamics a look at every
// column before it). For passes over a whole score that change no column
// layout, such as working out every note's velocity. Scopes nest; the index
// belongs to the thread that made it.
#pragma once

#include <memory>

namespace qv {

class TQVScore;

class TQVVelocityIndexScope {
public:
    explicit TQVVelocityIndexScope(const TQVScore& score);
    ~TQVVelocityIndexScope();
    TQVVelocityIndexScope(const TQVVelocityIndexScope&) = delete;
    TQVVelocityIndexScope& operator=(const TQVVelocityIndexScope&) = delete;

    struct TIndex;

private:
    std::unique_ptr<TIndex> FIndex;
};

} // namespace qv
