-- A small rental schema with the objects a many-table copy takes along: tables with rows, two
-- views (one over the other), a procedure, two functions, a trigger and an event.
-- @SCHEMA@ stands for the schema it is loaded into and @DEFINER@ for the objects' definer
-- clause; statements are separated by lines holding only $$.
create table actor (actor_id int not null primary key, name varchar(40) not null)
$$
create table film (film_id int not null primary key, title varchar(60) not null)
$$
create table film_actor (actor_id int not null, film_id int not null,
  primary key (actor_id, film_id))
$$
create table customer (customer_id int not null primary key, name varchar(40) not null)
$$
create table payment (payment_id int not null auto_increment primary key,
  customer_id int not null, amount decimal(8,2) not null)
$$
create table payment_log (log_id int not null auto_increment primary key,
  payment_id int not null, note varchar(100) not null)
$$
insert into actor values (1, 'Penelope'), (2, 'Nick'), (3, 'Ed')
$$
insert into film values (1, 'Academy Dinosaur'), (2, 'Ace Goldfinger'), (3, 'Adaptation Holes')
$$
insert into film_actor values (1, 1), (1, 2), (2, 2), (3, 1), (3, 2), (3, 3)
$$
insert into customer values (1, 'Mary'), (2, 'Patricia'), (3, 'Linda')
$$
insert into payment (customer_id, amount) values (1, 2.99), (1, 7.99), (2, 0.99), (3, 5.99),
  (3, 9.99)
$$
insert into payment_log (payment_id, note) values (1, 'opened')
$$
create @DEFINER@ view customer_total as
  select c.customer_id, c.name, sum(p.amount) as total
  from @SCHEMA@.customer c join `@SCHEMA@`.payment p on p.customer_id = c.customer_id
  group by c.customer_id, c.name
$$
create @DEFINER@ sql security invoker view big_customer as
  select customer_id, name, total from customer_total where total > 6
$$
create @DEFINER@ procedure films_of_actor(in p_actor int, out p_count int)
  reads sql data
begin
  -- counts the rows of @SCHEMA@.film_actor
  select count(*) into p_count from `@SCHEMA@`.film_actor where actor_id = p_actor;
end
$$
create @DEFINER@ function customer_balance(p_customer int) returns decimal(10,2)
  reads sql data
  return (select ifnull(sum(amount), 0) from @SCHEMA@.payment where customer_id = p_customer)
$$
create @DEFINER@ function source_label() returns varchar(100) deterministic
  return 'read from @SCHEMA@.payment, `@SCHEMA@`.customer'
$$
create @DEFINER@ trigger payment_logged after insert on payment for each row
  insert into @SCHEMA@.payment_log (payment_id, note)
  values (new.payment_id, concat('paid ', new.amount))
$$
create @DEFINER@ event purge_log on schedule every 1 day starts '2030-01-01 00:00:00'
  disable do delete from `@SCHEMA@`.payment_log where note = 'old'
