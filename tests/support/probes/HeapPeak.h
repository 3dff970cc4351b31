// How much the heap grows at its highest point while a piece of code runs, and how much it
// hands out in all: the core test program counts every byte taken through operator new
// (HeapPeak.cpp replaces it).
#pragma once
#include <cstddef>
#include <functional>

// Bytes held through operator new at the highest point while f ran, above what was held when
// it started. Only meaningful while no other thread allocates.
size_t PeakHeapGrowth(const std::function<void()>& f);
// Bytes taken through operator new while f ran, freed or not: the work a piece of code does
// copying data around.
size_t TotalHeapTaken(const std::function<void()>& f);
