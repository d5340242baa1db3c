// The common base of the score model's objects, and the owned list that
// containers keep their children in.
#pragma once

#include <algorithm>
#include <vector>

namespace qv {

class TQVObject {
public:
    TQVObject() = default;
    TQVObject(const TQVObject&) = delete;
    TQVObject& operator=(const TQVObject&) = delete;
    virtual ~TQVObject() = default;
    virtual const char* ClassName() const { return "TQVObject"; }
};

// A list that owns its entries. Children take themselves out of their
// owner's list when destroyed, so deleting a child directly is safe; Clear
// frees the entries from the last to the first.
template <class T>
class TQVOwnedList {
public:
    TQVOwnedList() = default;
    TQVOwnedList(const TQVOwnedList&) = delete;
    TQVOwnedList& operator=(const TQVOwnedList&) = delete;
    ~TQVOwnedList() { Clear(); }

    int Count() const { return static_cast<int>(FItems.size()); }
    bool Empty() const { return FItems.empty(); }
    T* Get(int index) const { return index >= 0 && index < Count() ? FItems[index] : nullptr; }
    T* operator[](int index) const { return FItems[index]; }
    int IndexOf(const T* item) const {
        if (item == FFreeing) return -1; // taken out by Clear already
        const auto it = std::find(FItems.begin(), FItems.end(), item);
        return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
    }
    void Add(T* item) { FItems.push_back(item); }
    // Inserts at index; appends when index is negative or beyond the end.
    void Insert(int index, T* item) {
        if (index < 0 || index > Count()) index = Count();
        FItems.insert(FItems.begin() + index, item);
    }
    // Takes an entry out without freeing it. Entries mostly leave from the
    // end (an item made and freed again, Clear): the search starts there.
    bool Remove(const T* item) {
        if (item == FFreeing) return false; // already taken out by Clear
        const auto it = std::find(FItems.rbegin(), FItems.rend(), item);
        if (it == FItems.rend()) return false;
        FItems.erase(std::next(it).base());
        return true;
    }
    // Puts an entry in a place without freeing the one there (for
    // reordering the list).
    void Set(int index, T* item) { FItems[index] = item; }
    T* Detach(int index) {
        T* item = Get(index);
        if (item) FItems.erase(FItems.begin() + index);
        return item;
    }
    void Move(int from, int to) {
        if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
        T* item = FItems[from];
        FItems.erase(FItems.begin() + from);
        FItems.insert(FItems.begin() + to, item);
    }
    void Clear() {
        while (!FItems.empty()) {
            T* item = FItems.back();
            FItems.pop_back();
            FFreeing = item;
            delete item;
        }
        FFreeing = nullptr;
    }
    typename std::vector<T*>::const_iterator begin() const { return FItems.begin(); }
    typename std::vector<T*>::const_iterator end() const { return FItems.end(); }

private:
    std::vector<T*> FItems;
    const T* FFreeing = nullptr;
};

} // namespace qv
