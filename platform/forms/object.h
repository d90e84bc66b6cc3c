#pragma once
// TObject: the root of the class library. Objects are handled through
// pointers and never copied.

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};
