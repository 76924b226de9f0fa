namespace {

constexpr int kLimit = 3;

int twice(int value)
{
    return value * 2;
}

} // namespace

int first()
{
    return twice(kLimit);
}
