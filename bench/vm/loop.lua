-- A numeric loop over local variables.
local function work()
  local s = 0
  local i = 0
  while i < 1000000 do
    s = s + i * 2 - 1
    i = i + 1
  end
  return s
end

dofile((arg[0]:match("(.*/)") or "./") .. "timing.lua")(work)
