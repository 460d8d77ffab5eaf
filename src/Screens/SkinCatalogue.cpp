/*
 * Holds the skin table and finds entries by id. The table is a constant static built on the first
 * call, so references and pointers into it stay good until the program's statics are destroyed.
 */
#include "Screens/SkinCatalogue.h"

using U = BallThemeItem::UnlockType;

const std::vector<SkinCatalogue::Entry>& SkinCatalogue::Entries() {
    static const std::vector<Entry> entries = {
        {1001, U::Free, 0},   {1002, U::Video, 3},   {1003, U::Coin, 500},  {1004, U::Video, 2},
        {1005, U::Coin, 800}, {1006, U::Box, 0},     {1007, U::Video, 5},   {1008, U::Coin, 1200},
        {1009, U::Video, 4},  {1010, U::Box, 0},     {1011, U::Coin, 1500}, {1012, U::Video, 5},
        {1013, U::Free, 0},   {1014, U::Coin, 2000},
    };
    return entries;
}

const SkinCatalogue::Entry* SkinCatalogue::Find(int id) {
    for (const Entry& e : Entries())
        if (e.id == id) return &e;
    return nullptr;
}
