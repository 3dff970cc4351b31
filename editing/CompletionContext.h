// The class whose members input completion offers at a position of a document: the qualifier
// before "::", the declared type of the variable before "." or "->", or the class of the
// function whose body holds the position.
//
// Threads: the caller's (the view's UI thread). Lines are read under the document lock, which is
// never held while the outline is asked (the outline's lock comes first).
#pragma once
#include <windows.h>

#include <string>

#include "document/QVTextPos.h"

class CQVDocument;

// S_OK with the class name, E_FAIL (name untouched) when the text names none. In order: the
// identifier before "::"; the declared type of the variable before "." or "->", looked for in
// the lines above the position down to the enclosing outline item (at most
// kCompletionDeclarationLines lines), then before the first outline item, then in the header of
// the same name ("name.h" beside "name.cpp"); the class part of the first "Class::" on the
// first line of the enclosing outline item, after a blank, a line start or one of "&:;={|}".
HRESULT GetCompletionClassName(CQVDocument* document, const QV_TEXT_POS& position, std::wstring& name);

// The type a line declares for the name: the first whole-word occurrence of the name, with no
// '(' before it, and the identifier before it across blanks, '*', '&', a template argument list
// and earlier names of the same declaration ("CFoo *q, *p" gives CFoo for p). Statement words
// ("return p") and numbers are no types.
HRESULT FindDeclarationType(const wchar_t* text, int32_t length, const std::wstring& name, std::wstring& type);
HRESULT FindVariableType(CQVDocument* document, const QV_TEXT_POS& position, std::wstring& type);
HRESULT FindGlobalVariableType(CQVDocument* document, const std::wstring& name, std::wstring& type);
// Reads the file line by line; a missing, unreadable or oversized file fails.
HRESULT FindVariableTypeInFile(const std::wstring& path, const std::wstring& name, std::wstring& type);
HRESULT FindEnclosingClassName(CQVDocument* document, const QV_TEXT_POS& position, std::wstring& name);

constexpr int kCompletionDeclarationLines = 5000;
