namespace {

constexpr int kLimit = 4;

int twice(long value)
{
    return int(value) * 2;
}

} // namespace

int second()
{
    return twice(long(kLimit));
}
